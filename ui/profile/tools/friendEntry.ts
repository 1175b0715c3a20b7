// Friends and member search results.
import { cleanName } from '../../core/text';
import { firstOf, idText, recordList } from '../memberRecords';
import { relationLabel } from './toolLabels';

export interface FriendEntry {
  id: string;
  alias: string;
  name: string;
  avatar: string;
  relation: string;
  status: string;
}

/** Friends or search results; entries without an id are dropped. */
export function buildFriends(list: unknown, locale: string): FriendEntry[] {
  return recordList(list)
    .map((record) => {
      const alias = cleanName(firstOf(record, 'friend_alias', 'friendAlias'), locale);
      const relation = (
        idText(firstOf(record, 'friend_status', 'friendStatus')) || 'none'
      ).toLowerCase();
      return {
        id: idText(firstOf(record, 'member_id', 'id')),
        alias,
        name: alias || cleanName(firstOf(record, 'raw_name', 'name', 'member_name'), locale),
        avatar: idText(firstOf(record, 'avatar_url', 'avatar', 'member_avatar_url')),
        relation,
        status: relationLabel(relation, locale),
      };
    })
    .filter((entry) => entry.id !== '');
}

/** Whether a search result may still be added. */
export function canAddFriend(entry: FriendEntry): boolean {
  return entry.relation !== 'accepted' && entry.relation !== 'blocked';
}

/** The character shown without an avatar. */
export function friendInitial(name: string): string {
  const trimmed = name.trim();
  return trimmed ? Array.from(trimmed)[0] : '·';
}
