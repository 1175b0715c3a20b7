import { describe, expect, it } from 'vitest';
import { itemImageUrl } from './serviceRecord';

describe('itemImageUrl', () => {
  it.each([
    ['  https://x/a.jpg ', 'https://x/a.jpg'],
    [{ _big: '', levelD: ' https://x/d.jpg' }, 'https://x/d.jpg'],
    [{ simg: 'https://x/s.jpg', _small: 'https://x/small.jpg' }, 'https://x/small.jpg'],
    [null, ''],
    [['https://x/a.jpg'], ''],
    [{ other: 'https://x/a.jpg' }, ''],
  ])('%j -> %j', (entry, url) => {
    expect(itemImageUrl(entry)).toBe(url);
  });
});
