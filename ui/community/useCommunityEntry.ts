import { HAND_OFF_KEYS, takeHandOff } from '../shell/handOff';

/** Entry of the community: a keyword another view handed over (read once), then the first page. */
export async function enterCommunity(feed: {
  keyword: string;
  cancelKeywordTimer(): void;
  reload(): Promise<void>;
}): Promise<void> {
  const handed = (takeHandOff(HAND_OFF_KEYS.communityQuery) ?? '').trim();
  if (handed) {
    feed.keyword = handed;
    // The keyword is set, not typed: no pause before the load.
    feed.cancelKeywordTimer();
  }
  await feed.reload();
}
