// Display forms of market values that depend on the locale or the service origin.

function numberLocale(locale: string): string {
  return locale === 'ko' ? 'ko-KR' : 'zh-CN';
}

const priceFormats = new Map<string, Intl.NumberFormat>();

/** Whole yuan, rounded half away from zero, in the locale's currency conventions. */
export function priceText(price: number, locale: string): string {
  const key = numberLocale(locale);
  let format = priceFormats.get(key);
  if (!format) {
    format = new Intl.NumberFormat(key, {
      style: 'currency',
      currency: 'CNY',
      minimumFractionDigits: 0,
      maximumFractionDigits: 0,
    });
    priceFormats.set(key, format);
  }
  return format.format(Number.isFinite(price) ? price : 0);
}

export function countText(count: number, itemsLabel: string): string {
  return `${count}${itemsLabel}`;
}

/** The public page of an item on the service's web shop. */
export function shareLink(apiRoot: string, itemId: string): string {
  return (
    new URL(apiRoot).origin +
    '/shop/index.php?_Action=items&_Method=detail&items_id=' +
    encodeURIComponent(itemId)
  );
}
