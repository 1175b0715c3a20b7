import { describe, expect, it } from 'vitest';
import { buildFriends, canAddFriend, friendInitial } from './friendEntry';

describe('friend entries', () => {
  it.each([
    ['accepted', 'zh-Hans', '好友', false],
    ['ACCEPTED', 'ko', '친구', false],
    ['blocked', 'zh-Hans', '已屏蔽', false],
    ['pending', 'zh-Hans', '申请中', true],
    ['requested', 'ko', '요청 중', true],
    ['none', 'zh-Hans', '会员', true],
    ['', 'ko', '회원', true],
  ])('relation %j under %s', (relation, locale, status, canAdd) => {
    const [entry] = buildFriends([{ member_id: 5, friend_status: relation }], locale);
    expect(entry.status).toBe(status);
    expect(canAddFriend(entry)).toBe(canAdd);
  });

  it('names by alias first, reads fallbacks and drops entries without an id', () => {
    const list = buildFriends(
      [
        { member_id: '2', friend_alias: '老朴', raw_name: '朴志勇', avatar_url: 'a.png' },
        { id: 3, raw_name: '김서연', member_avatar_url: 'b.png', friendStatus: 'accepted' },
        { member_id: 4, name: '李春花', friendAlias: '' },
        { raw_name: 'no id' },
      ],
      'zh-Hans',
    );
    expect(list.map((f) => [f.id, f.alias, f.name, f.avatar, f.relation])).toEqual([
      ['2', '老朴', '老朴', 'a.png', 'none'],
      // A Korean name stays a name under zh-Hans.
      ['3', '', '김서연', 'b.png', 'accepted'],
      ['4', '', '李春花', '', 'none'],
    ]);
  });

  it.each([
    ['  美兰 ', '美兰'.charAt(0)],
    ['', '·'],
    ['   ', '·'],
    ['😀a', '😀'],
  ])('initial of %j', (name, initial) => {
    expect(friendInitial(name)).toBe(initial);
  });
});
