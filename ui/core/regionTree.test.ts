import { afterEach, describe, expect, it, vi } from 'vitest';
import { defaultRegionId, loadRegionTree } from './regionTree';

function serviceReplies(body: unknown, status = 200) {
  const fetch = vi.fn(async () => new Response(JSON.stringify(body), { status }));
  vi.stubGlobal('fetch', fetch);
  return fetch;
}

afterEach(() => vi.unstubAllGlobals());

describe('loadRegionTree', () => {
  it('normalises the service tree and asks in the given locale', async () => {
    const fetch = serviceReplies({
      code: 0,
      data: {
        area_list: [
          {
            area_id: 1674,
            area_parent_id: 129,
            area_name_zh: '延吉',
            area_name_ko: '延吉',
            district_list: [{ area_id: 45057, area_name: '北大区' }],
          },
          { area_id: '9', area_name: '新村', children: [{ area_id: 1, area_name_zh: '东区' }] },
          { area_name_zh: '无编号' },
        ],
      },
    });
    const towns = await loadRegionTree('ko');
    expect(defaultRegionId(towns.slice(1))).toBe('9');
    expect(String(fetch.mock.calls[0]).includes('/area/flea_region_tree?locale=ko&lang=ko')).toBe(
      true,
    );
    expect(towns).toEqual([
      {
        id: '1674',
        parentId: '129',
        name: '연길',
        nameZh: '延吉',
        nameKo: '연길',
        districts: [
          {
            id: '45057',
            parentId: '',
            name: '북대구',
            nameZh: '北大区',
            nameKo: '북대구',
            districts: [],
          },
        ],
      },
      {
        id: '9',
        parentId: '',
        name: '新村',
        nameZh: '新村',
        nameKo: '新村',
        districts: [
          { id: '1', parentId: '', name: '东区', nameZh: '东区', nameKo: '东区', districts: [] },
        ],
      },
    ]);
  });

  it.each([
    ['an empty list', { code: 0, data: { area_list: [] } }, 200],
    ['areas without ids', { code: 0, data: { area_list: [{ area_name_zh: '延吉' }] } }, 200],
    ['a list that is not a list', { code: 0, data: { area_list: { a: 1 } } }, 200],
    ['a service failure', { code: 1, data: { error: 'x' } }, 200],
    ['a server error', {}, 502],
  ])('falls back to the built-in tree on %s', async (_name, body, status) => {
    serviceReplies(body, status);
    const towns = await loadRegionTree('ko');
    expect(towns.map((t) => t.name)).toEqual([
      '화룡',
      '도문',
      '안도',
      '연길',
      '돈화',
      '왕청',
      '훈춘',
      '용정',
    ]);
    expect(towns.every((t) => t.parentId === '129')).toBe(true);
    const yanji = towns[3];
    expect(yanji.id).toBe('1674');
    expect(yanji.districts).toHaveLength(18);
    expect(yanji.districts[0]).toMatchObject({ id: '45057', parentId: '1674', nameZh: '北大区' });
    expect(yanji.districts.at(-1)).toMatchObject({ id: '45074', name: '기타지역' });
    expect(defaultRegionId(towns)).toBe('1674');
  });
});
