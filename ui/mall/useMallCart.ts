import { computed, reactive, ref, watch, type Ref } from 'vue';
import { addToCart as addLine, loadCart, removeCartLine, setCartQuantity } from './mallApi';
import { buyNowLine, cartCount, cartTotal, type CartLine, type MallProduct } from './mallRecords';
import type { MallFeedback } from './useMallCatalog';

export type MallTab = 'catalog' | 'cart';

/** What the checkout dialog receives. */
export interface CheckoutHandOff {
  open: boolean;
  lines: CartLine[];
  amount: number;
  paySn: string;
  direct: boolean;
}

type Translate = (key: string) => string;

export interface MallCartHooks {
  /** The checkout dialog went away; an order may have been placed and stocks have changed. */
  checkoutEnded?: () => void;
}

/** The cart: its lines on the service, the tab, the purchase actions and the checkout hand-off. */
export function useMallCart(
  locale: Ref<string>,
  signedIn: Ref<boolean>,
  feedback: MallFeedback,
  t: Translate,
  hooks: MallCartHooks = {},
) {
  const tab = ref<MallTab>('catalog');
  const cart = ref<CartLine[]>([]);
  const loading = ref(false);
  const adding = ref(false);
  const checkout = reactive<CheckoutHandOff>({
    open: false,
    lines: [],
    amount: 0,
    paySn: '',
    direct: false,
  });
  const total = computed(() => cartTotal(cart.value));
  const count = computed(() => cartCount(cart.value));
  // Raised by every load and every sign-out: an older cart reply never lands.
  let cartGeneration = 0;

  /** Loads the cart; shown loads report their failure, quiet ones keep the cart as it was. */
  async function reload(shown: boolean) {
    const generation = ++cartGeneration;
    if (shown) {
      loading.value = true;
      feedback.error.value = '';
    }
    try {
      const lines = await loadCart(locale.value);
      if (generation === cartGeneration) cart.value = lines;
    } catch {
      if (shown && generation === cartGeneration) feedback.error.value = t('mall.cartError');
    } finally {
      if (generation === cartGeneration) loading.value = false;
    }
  }

  /** The cart tab's refresh: only a session has a cart to ask for. */
  function refresh() {
    if (signedIn.value) void reload(true);
  }

  function showTab(next: MallTab) {
    tab.value = next;
    feedback.notice.value = '';
    feedback.error.value = '';
    if (next === 'cart' && signedIn.value) void reload(true);
  }

  /** The two checks before a purchase; false when one stopped it with its notice. */
  function mayBuy(product: MallProduct | null): product is MallProduct {
    if (!product) return false;
    if (!signedIn.value) {
      feedback.notice.value = t('mall.loginRequired');
      return false;
    }
    if (product.stock < 1) {
      feedback.notice.value = t('mall.outOfStock');
      return false;
    }
    return true;
  }

  async function add(product: MallProduct | null, quantity: number) {
    if (adding.value || !mayBuy(product)) return;
    adding.value = true;
    feedback.notice.value = '';
    try {
      await addLine(product.id, quantity);
      await reload(false);
      feedback.notice.value = t('mall.added');
    } catch {
      feedback.notice.value = t('mall.actionFailed');
    } finally {
      adding.value = false;
    }
  }

  function openCheckout(lines: CartLine[], amount: number, direct: boolean) {
    Object.assign(checkout, { open: true, lines, amount, paySn: '', direct });
  }

  function buyNow(product: MallProduct | null, quantity: number) {
    if (!mayBuy(product)) return;
    openCheckout([buyNowLine(product, quantity)], product.price * quantity, true);
  }

  function checkoutCart() {
    if (cart.value.length === 0) return;
    openCheckout(
      cart.value.map((line) => ({ ...line })),
      total.value,
      false,
    );
  }

  async function changeQuantity(line: CartLine, wanted: number) {
    const quantity = Math.max(1, wanted);
    feedback.notice.value = '';
    try {
      await setCartQuantity(line.id, quantity);
      cart.value = cart.value.map((entry) =>
        entry.id === line.id ? { ...entry, quantity } : entry,
      );
      feedback.notice.value = t('mall.cartUpdated');
    } catch {
      feedback.notice.value = t('mall.actionFailed');
    }
  }

  async function remove(line: CartLine) {
    feedback.notice.value = '';
    try {
      await removeCartLine(line.id);
      cart.value = cart.value.filter((entry) => entry.id !== line.id);
      feedback.notice.value = t('mall.cartRemoved');
    } catch {
      feedback.notice.value = t('mall.actionFailed');
    }
  }

  function checkoutCompleted() {
    if (!checkout.direct) cart.value = [];
    checkout.open = false;
    feedback.error.value = '';
    feedback.notice.value = t('mall.paidNotice');
    hooks.checkoutEnded?.();
  }

  function checkoutClosed() {
    checkout.open = false;
    hooks.checkoutEnded?.();
  }

  watch(
    signedIn,
    (now) => {
      if (now) {
        void reload(false);
      } else {
        cartGeneration++;
        loading.value = false;
        cart.value = [];
      }
    },
    { immediate: true },
  );

  return {
    tab,
    cart,
    loading,
    adding,
    checkout,
    total,
    count,
    reload,
    refresh,
    showTab,
    add,
    buyNow,
    checkoutCart,
    changeQuantity,
    remove,
    checkoutCompleted,
    checkoutClosed,
  };
}

export type MallCart = ReturnType<typeof useMallCart>;
