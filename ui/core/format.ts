// Number and money formatting by the platform's CLDR data, one rule for every view.

export function intlLocale(locale: string): string {
  return locale === 'ko' ? 'ko-KR' : 'zh-CN';
}

// Amounts are Chinese yuan; the market shows whole yuan, the mall up to two decimals.
export function formatMoney(amount: number, locale: string, maxFractionDigits = 2): string {
  return new Intl.NumberFormat(intlLocale(locale), {
    style: 'currency',
    currency: 'CNY',
    minimumFractionDigits: 0,
    maximumFractionDigits: maxFractionDigits,
  }).format(amount);
}

export function formatCount(value: number, locale: string): string {
  return new Intl.NumberFormat(intlLocale(locale)).format(value);
}
