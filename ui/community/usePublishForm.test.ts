import { beforeEach, describe, expect, it, vi } from 'vitest';
import { effectScope, nextTick, ref } from 'vue';
import { loadRegionTree, normalizeRegion } from '../core/regionTree';
import {
  INVALID_UPLOAD_REPLY,
  loadPublishCategories,
  publishCommunityPost,
  uploadPublishImage,
} from './publishApi';
import { PUBLISH_DRAFT_KEY } from './publishForm';
import { usePublishForm } from './usePublishForm';

vi.mock('../core/regionTree', async (original) => ({
  ...(await original<typeof import('../core/regionTree')>()),
  loadRegionTree: vi.fn(),
}));
vi.mock('./publishApi', () => ({
  INVALID_UPLOAD_REPLY: 'INVALID_UPLOAD_REPLY',
  loadPublishCategories: vi.fn(),
  uploadPublishImage: vi.fn(),
  publishUsedItem: vi.fn(),
  publishCommunityPost: vi.fn(),
}));

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

async function setup() {
  const open = ref(false);
  const onPublished = vi.fn();
  const form = effectScope().run(() =>
    usePublishForm({
      open: () => open.value,
      locale: ref('zh-Hans'),
      signedIn: () => true,
      t: (key) => key,
      onPublished,
    }),
  )!;
  open.value = true;
  await nextTick();
  await flush();
  form.kind.value = 'community';
  form.title.value = '标题';
  form.description.value = '内容';
  form.images.choose([new File(['a'], 'a.png'), new File(['b'], 'b.png')]);
  return { form, open, onPublished };
}

beforeEach(() => {
  localStorage.clear();
  vi.mocked(loadRegionTree).mockResolvedValue([
    normalizeRegion({ area_id: 1674, area_name_zh: '延吉' }, 'zh-Hans'),
  ]);
  vi.mocked(loadPublishCategories).mockResolvedValue([]);
  vi.mocked(uploadPublishImage).mockReset().mockResolvedValue('name.png');
  vi.mocked(publishCommunityPost).mockReset().mockResolvedValue();
  globalThis.URL.createObjectURL = vi.fn(() => 'blob:x');
  globalThis.URL.revokeObjectURL = vi.fn();
});

describe('publish form', () => {
  it('uploads in order, publishes, empties the form and removes the draft', async () => {
    const { form, onPublished } = await setup();
    await form.submit();
    expect(vi.mocked(uploadPublishImage).mock.calls.map(([, file]) => file.name)).toEqual([
      'a.png',
      'b.png',
    ]);
    expect(publishCommunityPost).toHaveBeenCalledWith(
      expect.objectContaining({
        image_paths: ['name.png', 'name.png'],
        class_name: 'publish.community',
      }),
    );
    expect(onPublished).toHaveBeenCalled();
    expect(form.title.value).toBe('');
    expect(form.kind.value).toBe('community');
    expect(form.images.files.value).toEqual([]);
    expect(localStorage.getItem(PUBLISH_DRAFT_KEY)).toBeNull();
  });

  it.each([
    [
      'a failed upload',
      () => vi.mocked(uploadPublishImage).mockRejectedValueOnce(new Error('x')),
      'publish.failed',
    ],
    [
      'an upload reply without a name',
      () => vi.mocked(uploadPublishImage).mockRejectedValueOnce(new Error(INVALID_UPLOAD_REPLY)),
      'publish.uploadFailed',
    ],
    [
      'a refused publication',
      () => vi.mocked(publishCommunityPost).mockRejectedValueOnce(new Error('x')),
      'publish.failed',
    ],
  ])('%s keeps the form and the draft', async (_name, fail, message) => {
    const { form, open } = await setup();
    fail();
    await form.submit();
    expect(form.error.value).toBe(message);
    expect(form.submitting.value).toBe(false);
    expect(form.title.value).toBe('标题');
    expect(JSON.parse(localStorage.getItem(PUBLISH_DRAFT_KEY)!)).toMatchObject({
      type: 'community',
      title: '标题',
    });
    // Closing saves it again; reopening restores it without the old failure.
    form.title.value = '新标题';
    open.value = false;
    await nextTick();
    form.title.value = '';
    open.value = true;
    await nextTick();
    expect(form.title.value).toBe('新标题');
    expect(form.error.value).toBe('');
  });
});

describe('the missing category', () => {
  const category = (id: string, hasChild: boolean) => ({ id, parentId: '', name: id, hasChild });

  it('is reported from the first level until a leaf is chosen, and again when the choice is undone', async () => {
    vi.mocked(loadPublishCategories).mockImplementation(async (parent) =>
      parent === '' ? [category('1', true)] : parent === '1' ? [category('11', false)] : [],
    );
    const { form } = await setup();
    const { categories } = form;
    expect(categories.levels.value).toHaveLength(1);
    expect(categories.leafMissing.value).toBe(true);
    await categories.choose(0, '1');
    expect(categories.leafMissing.value).toBe(true);
    await categories.choose(1, '11');
    expect(categories.leafMissing.value).toBe(false);
    await categories.choose(1, '');
    expect(categories.leafMissing.value).toBe(true);
  });

  it('is not reported while no level could be loaded: the load error says what is wrong', async () => {
    vi.mocked(loadPublishCategories).mockRejectedValue(new Error('x'));
    const { form } = await setup();
    expect(form.categories.error.value).toBe('publish.categoryLoadFailed');
    expect(form.categories.leafMissing.value).toBe(false);
  });
});
