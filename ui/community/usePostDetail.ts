import { computed, reactive, ref, type Ref } from 'vue';
import { addPostComment, loadPostComments, loadPostDetail, setPostLike } from './communityApi';
import type { CommunityComment, CommunityPost } from './communityPost';

/** The selected post, its comments, the like button and the comment form. */
export function usePostDetail(locale: Ref<string>, signedIn: () => boolean) {
  const selected = ref<CommunityPost | null>(null);
  const comments = ref<CommunityComment[]>([]);
  const detailLoading = ref(false);
  const commentText = ref('');
  const commenting = ref(false);
  // Posts whose like request is on its way: one at a time per post.
  const liking = reactive(new Set<string>());
  const likeRunning = computed(() => !!selected.value && liking.has(selected.value.id));
  // Raised by every selection: replies for an earlier one are dropped.
  let request = 0;

  async function select(post: CommunityPost) {
    const current = ++request;
    selected.value = post;
    detailLoading.value = true;
    try {
      const [detail, loaded] = await Promise.all([
        loadPostDetail(post, locale.value),
        loadPostComments(post, locale.value),
      ]);
      if (current !== request) return;
      selected.value = detail;
      comments.value = loaded;
    } catch {
      if (current !== request) return;
      selected.value = post;
      comments.value = [];
    } finally {
      if (current === request) detailLoading.value = false;
    }
  }

  function clear() {
    request++;
    selected.value = null;
    comments.value = [];
    detailLoading.value = false;
  }

  async function toggleLike() {
    const post = selected.value;
    if (!post || !signedIn() || liking.has(post.id)) return;
    const wanted = !post.liked;
    liking.add(post.id);
    try {
      await setPostLike(post, wanted);
    } catch {
      return;
    } finally {
      liking.delete(post.id);
    }
    // Only after the service agreed, and only when the record shown does not count it yet (a
    // detail loaded meanwhile does); a like taken back never goes below 0.
    if (selected.value?.id !== post.id || selected.value.liked === wanted) return;
    const likes = Math.max(0, selected.value.likes + (wanted ? 1 : -1));
    selected.value = { ...selected.value, liked: wanted, likes };
  }

  async function sendComment() {
    const post = selected.value;
    const content = commentText.value.trim();
    if (!post || !signedIn() || !content || commenting.value) return;
    commenting.value = true;
    try {
      await addPostComment(post, content);
      commentText.value = '';
      const loaded = await loadPostComments(post, locale.value);
      if (selected.value?.id === post.id) {
        comments.value = loaded;
        selected.value = { ...selected.value, comments: loaded.length };
      }
    } catch {
      // The text stays in the field.
    } finally {
      commenting.value = false;
    }
  }

  return {
    selected,
    comments,
    detailLoading,
    commentText,
    commenting,
    likeRunning,
    select,
    clear,
    toggleLike,
    sendComment,
  };
}

export type PostDetail = ReturnType<typeof usePostDetail>;
