import { describe, expect, it } from 'vitest';
import { PROFILE_LABELS } from '../profileLabels';

describe('profile labels', () => {
  it('holds every entry in both languages, none empty', () => {
    const zh = PROFILE_LABELS['zh-Hans'] as Record<string, string>;
    const ko = PROFILE_LABELS.ko as Record<string, string>;
    expect(Object.keys(ko).sort()).toEqual(Object.keys(zh).sort());
    for (const key of Object.keys(zh)) {
      expect(zh[key].trim(), key).not.toBe('');
      expect(ko[key].trim(), key).not.toBe('');
    }
  });
});
