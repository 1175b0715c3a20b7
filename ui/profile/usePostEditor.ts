import { computed, reactive, watch, type Ref } from 'vue';
import { loadRegionTree, type RegionRecord } from '../core/regionTree';
import { postKey, type MyPost } from './myPost';
import { savePost } from './myPostsApi';
import { buildEditForm, isEditValid, locationLine, preselectRegion } from './postEditForm';
import type { MyPostsState } from './useMyPosts';

type Translate = (key: string) => string;

/** The edit dialog: its fields, the region choices and saving. */
export function usePostEditor(
  locale: Ref<string>,
  t: Translate,
  state: MyPostsState,
  reload: () => Promise<void>,
) {
  const editor = reactive({
    editing: null as MyPost | null,
    editTitle: '',
    editBody: '',
    editPrice: 0 as number | string | null,
    regions: [] as RegionRecord[],
    regionId: '',
    districtId: '',
    regionsLoading: false,
  });

  const region = computed(() => editor.regions.find((entry) => entry.id === editor.regionId));
  const districts = computed(() => region.value?.districts ?? []);
  const district = computed(() => districts.value.find((entry) => entry.id === editor.districtId));
  const location = computed(() => locationLine(region.value, district.value, locale.value));

  // The language the cached regions are named in.
  let regionsLocale = '';

  /**
   * Loads the region tree in the active language; false when it failed, which is shown and keeps
   * the list there was (region ids do not change with the language).
   */
  async function loadRegions(): Promise<boolean> {
    const lang = locale.value;
    editor.regionsLoading = true;
    try {
      const regions = await loadRegionTree(lang);
      // A list in a language switched away from meanwhile is not shown.
      if (lang === locale.value) {
        editor.regions = regions;
        regionsLocale = lang;
      }
      return true;
    } catch {
      state.error = t('posts.regionsFailed');
      return false;
    } finally {
      editor.regionsLoading = false;
    }
  }

  async function preselect(post: MyPost): Promise<void> {
    const cached = editor.regions.length > 0 && regionsLocale === locale.value;
    if (!cached && !(await loadRegions())) return;
    // The dialog may have moved on to another entry meanwhile.
    if (!editor.editing || postKey(editor.editing) !== postKey(post)) return;
    const chosen = preselectRegion(editor.regions, post);
    editor.regionId = chosen.regionId;
    editor.districtId = chosen.districtId;
  }

  function openEditor(post: MyPost): void {
    editor.editing = post;
    editor.editTitle = post.title;
    editor.editBody = post.body;
    editor.editPrice = post.price;
    editor.regionId = '';
    editor.districtId = '';
    state.error = '';
    state.notice = '';
    void preselect(post);
  }

  function chooseRegion(id: string): void {
    editor.regionId = id;
    editor.districtId = '';
  }

  function close(): void {
    if (state.busyKey) return;
    editor.editing = null;
  }

  async function save(): Promise<void> {
    const post = editor.editing;
    if (!post || state.busyKey) return;
    const input = {
      title: editor.editTitle,
      body: editor.editBody,
      price: post.kind === 'used' ? editor.editPrice : 0,
      region: region.value,
      district: district.value,
    };
    if (!isEditValid(input) || !input.region) {
      state.error = t('posts.required');
      return;
    }
    state.busyKey = postKey(post);
    state.error = '';
    try {
      await savePost(post, buildEditForm({ ...input, region: input.region }, locale.value));
      editor.editing = null;
      await reload();
      state.notice = t('posts.saved');
    } catch {
      state.error = t('posts.saveFailed');
    } finally {
      state.busyKey = '';
    }
  }

  // Region names follow the language; an open dialog keeps its choices.
  watch(locale, () => {
    if (editor.editing) void loadRegions();
    else editor.regions = [];
  });

  return { editor, districts, location, openEditor, chooseRegion, close, save };
}

export type PostEditor = ReturnType<typeof usePostEditor>;
