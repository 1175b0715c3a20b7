import { computed, reactive, watch, type Ref } from 'vue';
import { useRouter } from 'vue-router';
import { useAuthStore } from '../core/authStore';
import { HAND_OFF_KEYS, writeHandOff } from '../shell/handOff';
import { bumpWait, postKey, type MyPost, type PostKind } from './myPost';
import { bumpPost, deletePost, loadMyPosts, updateTradeStatus } from './myPostsApi';
import { isTradeStatus } from './profileLabels';

type Translate = (key: string, params?: Record<string, unknown>) => string;
export type PostsTab = 'all' | PostKind;

export interface MyPostsState {
  posts: MyPost[];
  tab: PostsTab;
  loading: boolean;
  busyKey: string;
  error: string;
  notice: string;
}

function nowSeconds(): number {
  return Math.floor(Date.now() / 1000);
}

/** The member's publications: loading, the tabs and the row actions. */
export function useMyPosts(locale: Ref<string>, t: Translate) {
  const auth = useAuthStore();
  const router = useRouter();
  const state = reactive<MyPostsState>({
    posts: [],
    tab: 'all',
    loading: false,
    busyKey: '',
    error: '',
    notice: '',
  });

  const visible = computed(() =>
    state.tab === 'all' ? state.posts : state.posts.filter((post) => post.kind === state.tab),
  );

  async function load(): Promise<void> {
    if (!auth.isAuthenticated) return;
    state.loading = true;
    state.error = '';
    try {
      state.posts = await loadMyPosts(locale.value);
    } catch {
      state.error = t('posts.loadFailed');
    } finally {
      state.loading = false;
    }
  }

  function waitText(post: MyPost): string {
    const wait = bumpWait(post.nextBumpTime, nowSeconds());
    return wait.key ? t(wait.key, wait.params) : '';
  }

  function begin(post: MyPost): void {
    state.busyKey = postKey(post);
    state.error = '';
    state.notice = '';
  }

  async function bump(post: MyPost): Promise<void> {
    if (state.busyKey || !post.canBump) return;
    const wait = waitText(post);
    if (wait) {
      state.notice = t('posts.bumpWait', { time: wait });
      return;
    }
    begin(post);
    try {
      await bumpPost(post);
      await load();
      state.notice = t('posts.bumped');
    } catch {
      state.error = t('posts.actionFailed');
    } finally {
      state.busyKey = '';
    }
  }

  /** False when the field must show the entry's status again. */
  async function changeStatus(post: MyPost, code: string): Promise<boolean> {
    if (state.busyKey || code === post.statusCode || !isTradeStatus(code)) return false;
    begin(post);
    try {
      await updateTradeStatus(post, code);
      await load();
      state.notice = t('posts.statusChanged');
      return true;
    } catch {
      state.error = t('posts.actionFailed');
      return false;
    } finally {
      state.busyKey = '';
    }
  }

  async function remove(post: MyPost): Promise<void> {
    if (state.busyKey) return;
    const question =
      post.sourceKind === 'used' ? 'posts.deleteConfirm' : 'posts.deleteCommunityConfirm';
    if (!window.confirm(t(question))) return;
    begin(post);
    try {
      await deletePost(post);
      state.posts = state.posts.filter((entry) => postKey(entry) !== postKey(post));
      state.notice = t('posts.deleted');
    } catch {
      state.error = t('posts.actionFailed');
    } finally {
      state.busyKey = '';
    }
  }

  function open(post: MyPost): void {
    if (post.kind === 'used') {
      writeHandOff(HAND_OFF_KEYS.homeItemId, post.id);
      void router.push('/');
    } else {
      writeHandOff(HAND_OFF_KEYS.communityQuery, post.title);
      void router.push('/community');
    }
  }

  watch(() => auth.isAuthenticated, load);
  watch(locale, load);

  return { state, visible, load, waitText, bump, changeStatus, remove, open };
}

export type MyPosts = ReturnType<typeof useMyPosts>;
