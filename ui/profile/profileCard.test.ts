import { describe, expect, it } from 'vitest';
import type { AuthUser } from '../core/session';
import { accountName, avatarLetter } from '../shell/accountDisplay';
import { profileUserLine } from './profileCard';

const user = (fields: Partial<AuthUser>): AuthUser => ({
  id: '12',
  username: 'jinmeilan',
  displayName: '金美兰',
  mobile: '',
  avatar: '',
  ...fields,
});

describe('the profile card', () => {
  it.each<[string, AuthUser, string, string, string, string]>([
    ['name and user line', user({}), 'zh-Hans', '金美兰', '金', 'jinmeilan · ID 12'],
    [
      'no display name gives the member word',
      user({ displayName: '' }),
      'zh-Hans',
      '用户',
      '用',
      'jinmeilan · ID 12',
    ],
    [
      'a shop word is no name outside Korean',
      user({ displayName: '的小店' }),
      'zh-Hans',
      '用户',
      '用',
      'jinmeilan · ID 12',
    ],
    [
      'the shop word stays under Korean',
      user({ displayName: '的小店' }),
      'ko',
      '的小店',
      '的',
      'jinmeilan · ID 12',
    ],
    ['no user name shows only the id', user({ username: '' }), 'zh-Hans', '金美兰', '金', 'ID 12'],
  ])('%s', (_name, account, locale, name, letter, line) => {
    const shown = accountName(account, locale, '用户');
    expect(shown).toBe(name);
    expect(avatarLetter(shown)).toBe(letter);
    expect(profileUserLine(account, locale)).toBe(line);
  });
});
