// The profile's service calls, all through the request layer.
import { apiGet } from '../core/api';
import { asObject } from './memberRecords';
import { buildMemberSummary, type MemberSummary } from './memberSummary';

export async function loadMemberSummary(locale: string): Promise<MemberSummary> {
  const data = await apiGet('member_index', 'index', { lite: 1, locale, lang: locale });
  return buildMemberSummary(asObject(data).member_info);
}
