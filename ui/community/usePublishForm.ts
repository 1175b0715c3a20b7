import { computed, ref, watch, type Ref } from 'vue';
import { loadRegionTree, type RegionRecord } from '../core/regionTree';
import {
  INVALID_UPLOAD_REPLY,
  publishCommunityPost,
  publishUsedItem,
  uploadPublishImage,
} from './publishApi';
import {
  canSubmit,
  communityPostParams,
  DEFAULT_REGION_ID,
  findPlace,
  locationPreview,
  PUBLISH_DRAFT_KEY,
  restoreDraft,
  saveDraft,
  settleRegion,
  usedItemParams,
  type DraftState,
  type PublishKind,
} from './publishForm';
import { usePublishCategories } from './usePublishCategories';
import { usePublishImages } from './usePublishImages';

export interface PublishFormOptions {
  open: () => boolean;
  locale: Ref<string>;
  signedIn: () => boolean;
  t: (key: string) => string;
  storage?: Storage;
  onPublished: () => void;
}

/** The publish dialog's form: draft, regions, categories, images and the submission. */
export function usePublishForm(options: PublishFormOptions) {
  const { locale, t } = options;
  const storage = options.storage ?? window.localStorage;
  const kind = ref<PublishKind>('used');
  const title = ref('');
  const description = ref('');
  const price = ref('');
  const regions = ref<RegionRecord[]>([]);
  const regionId = ref(DEFAULT_REGION_ID);
  const districtId = ref('');
  const regionsLoading = ref(false);
  const submitting = ref(false);
  const error = ref('');
  const categories = usePublishCategories(locale, () => t('publish.categoryLoadFailed'));
  const images = usePublishImages();

  const place = computed(() => findPlace(regions.value, regionId.value, districtId.value));
  const districts = computed(() => place.value.region?.districts ?? []);
  const preview = computed(() => locationPreview(place.value, locale.value));
  const fields = computed(() => ({
    kind: kind.value,
    title: title.value,
    description: description.value,
    price: price.value,
  }));
  const submittable = computed(() =>
    canSubmit(options.signedIn(), fields.value, place.value, categories.chosen.value),
  );

  function state(): DraftState {
    return {
      ...fields.value,
      regionId: regionId.value,
      districtId: districtId.value,
      categoryPath: categories.path.value,
    };
  }

  function save() {
    saveDraft(storage, state());
  }

  function restore() {
    const draft = restoreDraft(storage);
    if (!draft) return;
    kind.value = draft.kind;
    title.value = draft.title;
    description.value = draft.description;
    price.value = draft.price;
    regionId.value = draft.regionId;
    districtId.value = draft.districtId;
    categories.path.value = draft.categoryPath;
  }

  async function loadRegions() {
    regionsLoading.value = true;
    try {
      regions.value = await loadRegionTree(locale.value);
      const settled = settleRegion(regions.value, regionId.value, districtId.value);
      regionId.value = settled.regionId;
      districtId.value = settled.districtId;
    } finally {
      regionsLoading.value = false;
    }
  }

  function loadChoices() {
    return Promise.all([loadRegions(), categories.loadForPath(categories.path.value)]);
  }

  function chooseRegion(id: string) {
    regionId.value = id;
    districtId.value = '';
  }

  function reset() {
    title.value = '';
    description.value = '';
    price.value = '';
    regionId.value = DEFAULT_REGION_ID;
    districtId.value = '';
    categories.reset();
    images.release();
    storage.removeItem(PUBLISH_DRAFT_KEY);
  }

  async function submit() {
    error.value = '';
    if (!options.signedIn()) {
      error.value = t('publish.loginRequired');
      return;
    }
    const chosen = categories.chosen.value;
    if (kind.value === 'used' && chosen?.hasChild) {
      error.value = t('publish.categoryRequired');
      return;
    }
    if (!submittable.value || submitting.value) {
      error.value = t('publish.required');
      return;
    }
    submitting.value = true;
    save();
    const publishing = kind.value;
    try {
      const names: string[] = [];
      // One after another, in the order chosen.
      for (const file of images.files.value) names.push(await uploadPublishImage(publishing, file));
      if (publishing === 'used' && chosen) {
        await publishUsedItem(usedItemParams(fields.value, chosen, place.value, names));
      } else {
        await publishCommunityPost(
          communityPostParams(fields.value, place.value, t('publish.community'), names),
        );
      }
      reset();
      options.onPublished();
    } catch (failure) {
      error.value =
        failure instanceof Error && failure.message === INVALID_UPLOAD_REPLY
          ? t('publish.uploadFailed')
          : t('publish.failed');
    } finally {
      submitting.value = false;
    }
  }

  watch(
    options.open,
    (open, wasOpen) => {
      if (open) {
        // Each opening starts without the failure of an earlier one.
        error.value = '';
        restore();
        void loadChoices();
      } else if (wasOpen) {
        save();
      }
    },
    { immediate: true },
  );
  watch(locale, () => {
    if (options.open()) void loadChoices();
  });

  return {
    kind,
    title,
    description,
    price,
    regions,
    regionId,
    districtId,
    regionsLoading,
    submitting,
    error,
    categories,
    images,
    place,
    districts,
    preview,
    submittable,
    save,
    chooseRegion,
    submit,
  };
}

export type PublishForm = ReturnType<typeof usePublishForm>;
