import { beforeEach, describe, expect, it, vi } from 'vitest';
import { ref } from 'vue';
import { deferred } from '../core/deferred';
import { addPostComment, loadPostComments, loadPostDetail, setPostLike } from './communityApi';
import { buildCommunityPost, type CommunityComment, type CommunityPost } from './communityPost';
import { usePostDetail } from './usePostDetail';

vi.mock('./communityApi', () => ({
  loadPostDetail: vi.fn(),
  loadPostComments: vi.fn(),
  addPostComment: vi.fn(),
  setPostLike: vi.fn(),
}));

const post = (id: string, extra: Record<string, unknown> = {}) =>
  buildCommunityPost({ id, ...extra }, 'zh-Hans');
const comment = (id: string): CommunityComment => ({
  id,
  author: 'a',
  avatar: '',
  content: 'c' + id,
  displayTime: '',
});

let signedIn = true;
const setup = () => usePostDetail(ref('zh-Hans'), () => signedIn);

beforeEach(() => {
  vi.mocked(loadPostDetail).mockReset();
  vi.mocked(loadPostComments).mockReset();
  vi.mocked(addPostComment).mockReset().mockResolvedValue();
  vi.mocked(setPostLike).mockReset().mockResolvedValue();
  signedIn = true;
});

describe('post detail', () => {
  it('shows the listed post at once and the detail with comments when both arrive', async () => {
    const detail = setup();
    const listed = post('1', { title: 'listed' });
    const loaded = deferred<CommunityPost>();
    vi.mocked(loadPostDetail).mockReturnValueOnce(loaded.promise);
    vi.mocked(loadPostComments).mockResolvedValueOnce([comment('1')]);
    const pending = detail.select(listed);
    expect(detail.selected.value?.title).toBe('listed');
    expect(detail.detailLoading.value).toBe(true);
    loaded.resolve(post('1', { title: 'detail' }));
    await pending;
    expect(detail.selected.value?.title).toBe('detail');
    expect(detail.comments.value).toHaveLength(1);
    expect(detail.detailLoading.value).toBe(false);
  });

  it('keeps the listed post with no comments when either load fails', async () => {
    const detail = setup();
    vi.mocked(loadPostDetail).mockResolvedValueOnce(post('1', { title: 'detail' }));
    vi.mocked(loadPostComments).mockRejectedValueOnce(new Error('x'));
    await detail.select(post('1', { title: 'listed' }));
    expect(detail.selected.value?.title).toBe('listed');
    expect(detail.comments.value).toEqual([]);
  });

  it('drops the replies of an earlier selection', async () => {
    const detail = setup();
    const first = deferred<CommunityPost>();
    vi.mocked(loadPostDetail).mockReturnValueOnce(first.promise);
    vi.mocked(loadPostComments).mockResolvedValue([comment('x')]);
    const earlier = detail.select(post('1'));
    vi.mocked(loadPostDetail).mockResolvedValueOnce(post('2', { title: 'second' }));
    await detail.select(post('2'));
    first.resolve(post('1', { title: 'first' }));
    await earlier;
    expect(detail.selected.value?.id).toBe('2');
    expect(detail.detailLoading.value).toBe(false);
  });

  it.each([
    ['a like adds one', { like_count: 3, liked: 0 }, true, 4],
    ['taking it back removes one', { like_count: 3, liked: 1 }, false, 2],
    ['never below 0', { like_count: 0, liked: 1 }, false, 0],
  ])('%s, only after the service agreed', async (_name, fields, wanted, likes) => {
    const detail = setup();
    detail.selected.value = post('1', fields);
    await detail.toggleLike();
    expect(setPostLike).toHaveBeenCalledWith(expect.objectContaining({ id: '1' }), wanted);
    expect(detail.selected.value).toMatchObject({ liked: wanted, likes });
  });

  // A second press while the first like is on its way: one request, one step in the count.
  it.each([
    { name: 'a double click', reselect: false, detailLiked: 0, likes: 4 },
    { name: 'a detail that already counts the like', reselect: true, detailLiked: 1, likes: 4 },
  ])('one like at a time per post: $name', async ({ reselect, detailLiked, likes }) => {
    const detail = setup();
    detail.selected.value = post('1', { like_count: 3 });
    const liking = deferred<void>();
    vi.mocked(setPostLike).mockReturnValueOnce(liking.promise);
    const first = detail.toggleLike();
    expect(detail.likeRunning.value).toBe(true);
    await detail.toggleLike();
    expect(setPostLike).toHaveBeenCalledTimes(1);
    if (reselect) {
      vi.mocked(loadPostDetail).mockResolvedValueOnce(
        post('1', { like_count: 4, liked: detailLiked }),
      );
      vi.mocked(loadPostComments).mockResolvedValueOnce([]);
      await detail.select(post('1', { like_count: 3 }));
    }
    liking.resolve();
    await first;
    expect(detail.selected.value).toMatchObject({ liked: true, likes });
    expect(detail.likeRunning.value).toBe(false);
  });

  it('ignores a failed like and does nothing without a session', async () => {
    const detail = setup();
    detail.selected.value = post('1', { like_count: 2 });
    vi.mocked(setPostLike).mockRejectedValueOnce(new Error('x'));
    await detail.toggleLike();
    expect(detail.selected.value).toMatchObject({ liked: false, likes: 2 });
    signedIn = false;
    await detail.toggleLike();
    expect(setPostLike).toHaveBeenCalledTimes(1);
  });

  it('sends a comment, reloads the comments and counts what is loaded', async () => {
    const detail = setup();
    detail.selected.value = post('1', { comment_count: 70 });
    detail.commentText.value = '  你好 ';
    vi.mocked(loadPostComments).mockResolvedValueOnce(
      Array.from({ length: 50 }, (_, i) => comment(String(i))),
    );
    await detail.sendComment();
    expect(addPostComment).toHaveBeenCalledWith(expect.objectContaining({ id: '1' }), '你好');
    expect(detail.commentText.value).toBe('');
    expect(detail.selected.value?.comments).toBe(50);
    expect(detail.commenting.value).toBe(false);
  });

  it('keeps the text when sending fails and sends nothing blank', async () => {
    const detail = setup();
    detail.selected.value = post('1');
    detail.commentText.value = '   ';
    await detail.sendComment();
    expect(addPostComment).not.toHaveBeenCalled();
    detail.commentText.value = '你好';
    vi.mocked(addPostComment).mockRejectedValueOnce(new Error('x'));
    await detail.sendComment();
    expect(detail.commentText.value).toBe('你好');
    expect(detail.commenting.value).toBe(false);
  });
});
