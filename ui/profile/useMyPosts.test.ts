import { flushPromises, mount } from '@vue/test-utils';
import { createPinia, setActivePinia } from 'pinia';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { defineComponent, ref } from 'vue';
import { useAuthStore } from '../core/authStore';
import { createCatalogue } from '../shell/i18n';
import { buildCommunityPost, buildUsedPost, type MyPost } from './myPost';
import { loadRegionTree } from '../core/regionTree';
import { bumpPost, deletePost, loadMyPosts, savePost, updateTradeStatus } from './myPostsApi';
import { useMyPosts } from './useMyPosts';
import { usePostEditor } from './usePostEditor';

vi.mock('./myPostsApi', () => ({
  loadMyPosts: vi.fn(),
  bumpPost: vi.fn(),
  updateTradeStatus: vi.fn(),
  deletePost: vi.fn(),
  savePost: vi.fn(),
}));
vi.mock('../core/regionTree', () => ({
  loadRegionTree: vi.fn(async () => [
    { id: '1674', parentId: '', name: '延吉', nameZh: '延吉', nameKo: '연길', districts: [] },
  ]),
}));
vi.mock('vue-router', () => ({ useRouter: () => ({ push: vi.fn() }) }));

const NOW = 1_700_000_000;

function usedItem(fields: Record<string, unknown> = {}): MyPost {
  return buildUsedPost(
    { items_id: 1, items_name: '自行车', items_price: 10, ...fields },
    'zh-Hans',
  );
}

function setup(posts: MyPost[]) {
  const pinia = createPinia();
  setActivePinia(pinia);
  useAuthStore().session = {
    token: 'tok',
    signedInAt: 1,
    user: { id: '1', username: 'u', displayName: 'u', mobile: '', avatar: '' },
  };
  vi.mocked(loadMyPosts).mockResolvedValue(posts);
  const i18n = createCatalogue('zh-Hans');
  const t = (key: string, params?: Record<string, unknown>) =>
    params ? i18n.global.t(key, params) : i18n.global.t(key);
  const locale = ref('zh-Hans');
  let api!: {
    posts: ReturnType<typeof useMyPosts>;
    editor: ReturnType<typeof usePostEditor>;
    locale: typeof locale;
  };
  mount(
    defineComponent({
      setup() {
        const posts = useMyPosts(locale, t);
        api = { posts, editor: usePostEditor(locale, t, posts.state, posts.load), locale };
        return () => null;
      },
    }),
    { global: { plugins: [pinia, i18n] } },
  );
  return api;
}

describe('managing my posts', () => {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(NOW * 1000);
    vi.mocked(bumpPost).mockReset().mockResolvedValue();
    vi.mocked(updateTradeStatus).mockReset().mockResolvedValue();
    vi.mocked(deletePost).mockReset().mockResolvedValue();
    vi.mocked(savePost).mockReset().mockResolvedValue();
    vi.spyOn(window, 'confirm').mockReturnValue(true);
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it('waits out the cool-down without a call, then bumps', async () => {
    const waiting = usedItem({ sort_time: NOW - (3 * 3600 + 59 * 60 + 30) });
    const { posts } = setup([waiting]);
    await posts.load();
    expect(posts.waitText(waiting)).toBe('1分钟');
    await posts.bump(waiting);
    expect(bumpPost).not.toHaveBeenCalled();
    expect(posts.state.notice).toBe('1分钟后可以再次擦亮。');

    const ready = usedItem({ sort_time: NOW - 4 * 3600 });
    await posts.bump(ready);
    expect(bumpPost).toHaveBeenCalledWith(ready);
    expect(posts.state.notice).toBe('内容已擦亮并移至最新位置。');
    expect(posts.state.busyKey).toBe('');
  });

  it('a failed bump shows the action failure', async () => {
    const { posts } = setup([]);
    vi.mocked(bumpPost).mockRejectedValue(new Error('x'));
    await posts.bump(usedItem());
    expect(posts.state.error).toBe('无法完成发布管理操作。');
    expect(posts.state.notice).toBe('');
  });

  it('sends nothing for the status an item already has, and says when a change fails', async () => {
    const { posts } = setup([]);
    const item = usedItem({ personal_trade_status: 'reserved' });
    expect(await posts.changeStatus(item, 'reserved')).toBe(false);
    expect(updateTradeStatus).not.toHaveBeenCalled();
    expect(await posts.changeStatus(item, 'completed')).toBe(true);
    expect(updateTradeStatus).toHaveBeenCalledWith(item, 'completed');
    expect(posts.state.notice).toBe('交易状态已更新。');
    vi.mocked(updateTradeStatus).mockRejectedValue(new Error('x'));
    expect(await posts.changeStatus(item, 'paused')).toBe(false);
    expect(posts.state.error).toBe('无法完成发布管理操作。');
  });

  it('deletes after confirmation without reloading, and asks by kind', async () => {
    const item = usedItem();
    const topic = buildCommunityPost({ theme_id: 7, title: '话题' }, 'zh-Hans');
    const { posts } = setup([item, topic]);
    await posts.load();
    vi.mocked(window.confirm).mockReturnValueOnce(false);
    await posts.remove(topic);
    expect(window.confirm).toHaveBeenLastCalledWith('确定删除这条社区发布吗？');
    expect(deletePost).not.toHaveBeenCalled();
    await posts.remove(item);
    expect(window.confirm).toHaveBeenLastCalledWith('确定删除这条闲置发布吗？');
    expect(posts.state.posts).toEqual([topic]);
    expect(posts.state.notice).toBe('发布内容已删除。');
    expect(loadMyPosts).toHaveBeenCalledTimes(1);
  });

  it('a failed load keeps the list and says so', async () => {
    const item = usedItem();
    const { posts } = setup([item]);
    await posts.load();
    vi.mocked(loadMyPosts).mockRejectedValueOnce(new Error('x'));
    await posts.load();
    expect(posts.state.posts).toEqual([item]);
    expect(posts.state.error).toBe('无法加载已发布内容。');
  });

  it('edits: opens on the place, refuses an incomplete form, saves and closes', async () => {
    const item = usedItem({ personal_region_text: '首尔' });
    const { posts, editor } = setup([item]);
    editor.openEditor(item);
    await flushPromises();
    expect(editor.editor.regionId).toBe('1674');
    expect(editor.editor.districtId).toBe('');
    expect(editor.editor.editTitle).toBe('自行车');

    editor.editor.editPrice = -1;
    await editor.save();
    expect(savePost).not.toHaveBeenCalled();
    expect(posts.state.error).toBe('请完整填写标题、正文与地区。');

    editor.editor.editPrice = 25;
    editor.editor.editBody = '正文';
    vi.mocked(savePost).mockRejectedValueOnce(new Error('x'));
    await editor.save();
    expect(posts.state.error).toBe('无法保存发布内容。');
    expect(editor.editor.editing).toEqual(item);

    await editor.save();
    expect(vi.mocked(savePost).mock.lastCall?.[1]).toMatchObject({
      price: 25,
      areaId: 1674,
      body: '正文',
    });
    expect(editor.editor.editing).toBeNull();
    expect(posts.state.notice).toBe('发布内容已保存。');
  });

  it('a language switch whose regions fail says so and keeps the regions, so saving still works', async () => {
    const item = usedItem({ personal_region_text: '延吉', items_body: '正文' });
    const { posts, editor, locale } = setup([item]);
    editor.openEditor(item);
    await flushPromises();
    vi.mocked(loadRegionTree).mockRejectedValueOnce(new Error('down'));
    locale.value = 'ko';
    await flushPromises();
    expect(posts.state.error).toBe('无法加载地区信息。');
    expect(editor.editor.regions).toHaveLength(1);
    expect(editor.editor.regionsLoading).toBe(false);
    await editor.save();
    expect(savePost).toHaveBeenCalledOnce();
    expect(posts.state.error).toBe('');

    // The next opening asks again for the regions in the new language.
    editor.openEditor(item);
    await flushPromises();
    expect(vi.mocked(loadRegionTree).mock.lastCall).toEqual(['ko']);
  });
});
