import type { Ref } from 'vue';
import { HAND_OFF_KEYS, takeHandOff } from '../shell/handOff';
import { loadMarketItem } from './marketApi';
import type { ItemDetail } from './useItemDetail';
import type { MarketList } from './useMarketList';

/** Entry of the market: categories, the first page, then the item another view handed over. */
export async function enterMarket(
  list: Pick<MarketList, 'loadCategoriesThenList'>,
  detail: Pick<ItemDetail, 'showLoaded'>,
  locale: Ref<string>,
  showLoadError: () => void,
): Promise<void> {
  const handedId = (takeHandOff(HAND_OFF_KEYS.homeItemId) ?? '').trim();
  await list.loadCategoriesThenList();
  if (!handedId) return;
  try {
    detail.showLoaded(await loadMarketItem(handedId, locale.value));
  } catch {
    showLoadError();
  }
}
