import { describe, expect, it } from 'vitest';
import {
  HAND_OFF_KEYS,
  takeChatHandOff,
  takeHandOff,
  writeChatHandOff,
  writeHandOff,
} from './handOff';

describe('hand-offs', () => {
  it('reads a key once and removes it', () => {
    writeHandOff(HAND_OFF_KEYS.homeItemId, '42');
    expect(sessionStorage.getItem('vorlane.home.itemId')).toBe('42');
    expect(takeHandOff(HAND_OFF_KEYS.homeItemId)).toBe('42');
    expect(takeHandOff(HAND_OFF_KEYS.homeItemId)).toBeNull();
  });

  it('round-trips a chat hand-off under vorlane.chat.target', () => {
    const target = {
      memberId: '5',
      title: '冰箱',
      itemId: '9',
      itemCommonId: '',
      saleScene: 'personal_used',
      itemStatus: 'available',
    };
    writeChatHandOff(target);
    expect(JSON.parse(sessionStorage.getItem('vorlane.chat.target') ?? '')).toEqual(target);
    expect(takeChatHandOff()).toEqual(target);
    expect(sessionStorage.getItem('vorlane.chat.target')).toBeNull();
  });

  it.each(['{"title":"x"}', '{"memberId":""}', 'not json', '[]'])(
    'ignores and removes %s',
    (raw) => {
      sessionStorage.setItem('vorlane.chat.target', raw);
      expect(takeChatHandOff()).toBeNull();
      expect(sessionStorage.getItem('vorlane.chat.target')).toBeNull();
    },
  );
});
