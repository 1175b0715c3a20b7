// The publish dialog's service calls, all through the request layer.
import { apiGet, apiPostJson, apiUpload } from '../core/api';
import { asRecord, firstPresent } from '../core/serviceRecord';
import { buildPublishCategories, type PublishCategory, type PublishKind } from './publishForm';

export const INVALID_UPLOAD_REPLY = 'INVALID_UPLOAD_REPLY';

export async function loadPublishCategories(
  parentId: string,
  locale: string,
): Promise<PublishCategory[]> {
  const data = await apiGet('member_personal_store', 'publish_meta', {
    parent_id: parentId,
    locale,
    lang: locale,
  });
  return buildPublishCategories(data, locale);
}

/** Uploads one image and gives the service's name for it. */
export async function uploadPublishImage(kind: PublishKind, file: File): Promise<string> {
  const [module, action] =
    kind === 'used'
      ? ['member_personal_store', 'image_upload']
      : ['member_neighborhood_hub', 'life_image_upload'];
  const data = asRecord(await apiUpload(module, action, file));
  const name = firstPresent(data, 'image_name', 'file_id', 'file_name', 'path');
  if (name === undefined) throw new Error(INVALID_UPLOAD_REPLY);
  return String(name);
}

export async function publishUsedItem(params: object): Promise<void> {
  await apiPostJson('member_personal_store', 'publish_items', params);
}

export async function publishCommunityPost(params: object): Promise<void> {
  await apiPostJson('member_neighborhood_hub', 'publish_life', params);
}
