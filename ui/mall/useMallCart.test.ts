import { beforeEach, describe, expect, it, vi } from 'vitest';
import { effectScope, nextTick, ref } from 'vue';
import { deferred } from '../core/deferred';
import { addToCart, loadCart, removeCartLine, setCartQuantity } from './mallApi';
import { buildMallProduct, type CartLine } from './mallRecords';
import { useMallCart } from './useMallCart';

vi.mock('./mallApi', () => ({
  addToCart: vi.fn(),
  loadCart: vi.fn(),
  removeCartLine: vi.fn(),
  setCartQuantity: vi.fn(),
}));

const line = (id: string, price: number, quantity: number): CartLine => ({
  id,
  productId: 'p' + id,
  title: id,
  image: '',
  price,
  quantity,
  storeName: 's',
});
const product = (stock: number) =>
  buildMallProduct({ items_id: 9, items_price: '12.5', items_storage: stock }, 'zh-Hans');

function setup(signedIn = true) {
  const session = ref(signedIn);
  const feedback = { error: ref(''), notice: ref('') };
  const checkoutEnded = vi.fn();
  const cart = effectScope().run(() =>
    useMallCart(ref('zh-Hans'), session, feedback, (key) => key, { checkoutEnded }),
  )!;
  return { cart, session, feedback, checkoutEnded };
}

beforeEach(() => {
  vi.mocked(loadCart).mockReset().mockResolvedValue([]);
  vi.mocked(addToCart).mockReset().mockResolvedValue();
  vi.mocked(setCartQuantity).mockReset().mockResolvedValue();
  vi.mocked(removeCartLine).mockReset().mockResolvedValue();
});

describe('mall cart', () => {
  it('loads the cart for a session and empties it, badge included, at sign-out', async () => {
    vi.mocked(loadCart).mockResolvedValue([line('1', 2, 3), line('2', 1.5, 1)]);
    const { cart, session } = setup();
    await vi.waitFor(() => expect(cart.count.value).toBe(4));
    expect(cart.total.value).toBe(7.5);
    session.value = false;
    await nextTick();
    expect(cart.cart.value).toEqual([]);
    expect(cart.count.value).toBe(0);
  });

  it('drops a cart reply that arrives after the sign-out', async () => {
    const late = deferred<CartLine[]>();
    vi.mocked(loadCart).mockReturnValueOnce(late.promise);
    const { cart, session } = setup();
    session.value = false;
    await nextTick();
    late.resolve([line('1', 1, 1)]);
    await late.promise;
    await nextTick();
    expect(cart.cart.value).toEqual([]);
  });

  it.each([
    { name: 'without a session', signedIn: false, stock: 5, notice: 'mall.loginRequired' },
    { name: 'when sold out', signedIn: true, stock: 0, notice: 'mall.outOfStock' },
  ])('refuses to add or buy $name', async ({ signedIn, stock, notice }) => {
    const { cart, feedback } = setup(signedIn);
    await cart.add(product(stock), 1);
    expect(feedback.notice.value).toBe(notice);
    feedback.notice.value = '';
    cart.buyNow(product(stock), 1);
    expect(feedback.notice.value).toBe(notice);
    expect(addToCart).not.toHaveBeenCalled();
    expect(cart.checkout.open).toBe(false);
  });

  it('adds, reloads the cart and reports; a failure reports and keeps the cart', async () => {
    const { cart, feedback } = setup();
    await vi.waitFor(() => expect(loadCart).toHaveBeenCalledTimes(1));
    vi.mocked(loadCart).mockResolvedValueOnce([line('1', 12.5, 2)]);
    await cart.add(product(5), 2);
    expect(addToCart).toHaveBeenCalledWith('9', 2);
    expect(cart.count.value).toBe(2);
    expect(feedback.notice.value).toBe('mall.added');
    vi.mocked(addToCart).mockRejectedValueOnce(new Error('x'));
    await cart.add(product(5), 1);
    expect(feedback.notice.value).toBe('mall.actionFailed');
    expect(cart.adding.value).toBe(false);
    expect(cart.count.value).toBe(2);
  });

  it('buy now hands one line and price × quantity to the checkout without touching the cart', async () => {
    vi.mocked(loadCart).mockResolvedValue([line('1', 1, 1)]);
    const { cart } = setup();
    await vi.waitFor(() => expect(cart.count.value).toBe(1));
    cart.buyNow(product(5), 3);
    expect(cart.checkout).toMatchObject({ open: true, amount: 37.5, direct: true, paySn: '' });
    expect(cart.checkout.lines).toEqual([
      expect.objectContaining({ id: '9', productId: '9', quantity: 3 }),
    ]);
    cart.checkoutCompleted();
    expect(cart.checkout.open).toBe(false);
    expect(cart.count.value).toBe(1);
  });

  it('checks out a copy of the whole cart and empties it once the checkout completes', async () => {
    vi.mocked(loadCart).mockResolvedValue([line('1', 2, 3), line('2', 4, 1)]);
    const { cart, checkoutEnded } = setup();
    await vi.waitFor(() => expect(cart.count.value).toBe(4));
    cart.checkoutCart();
    expect(cart.checkout).toMatchObject({ open: true, amount: 10, direct: false });
    expect(checkoutEnded).not.toHaveBeenCalled();
    expect(cart.checkout.lines).toEqual(cart.cart.value);
    expect(cart.checkout.lines[0]).not.toBe(cart.cart.value[0]);
    // Closed unpaid, an order may still have been placed: the shown product is read again.
    cart.checkoutClosed();
    expect(cart.count.value).toBe(4);
    expect(checkoutEnded).toHaveBeenCalledTimes(1);
    cart.checkoutCart();
    cart.checkoutCompleted();
    expect(cart.cart.value).toEqual([]);
    expect(checkoutEnded).toHaveBeenCalledTimes(2);
  });

  it.each([
    { name: 'minus at 1 sends 1 and still reports', from: 1, wanted: 0, sent: 1 },
    { name: 'plus raises by one', from: 2, wanted: 3, sent: 3 },
  ])('$name', async ({ from, wanted, sent }) => {
    vi.mocked(loadCart).mockResolvedValue([line('1', 2, from)]);
    const { cart, feedback } = setup();
    await vi.waitFor(() => expect(cart.count.value).toBe(from));
    await cart.changeQuantity(cart.cart.value[0], wanted);
    expect(setCartQuantity).toHaveBeenCalledWith('1', sent);
    expect(cart.cart.value[0].quantity).toBe(sent);
    expect(feedback.notice.value).toBe('mall.cartUpdated');
  });

  it('keeps the line as it was when a change or removal fails', async () => {
    vi.mocked(loadCart).mockResolvedValue([line('1', 2, 2)]);
    const { cart, feedback } = setup();
    await vi.waitFor(() => expect(cart.count.value).toBe(2));
    vi.mocked(setCartQuantity).mockRejectedValueOnce(new Error('stock'));
    await cart.changeQuantity(cart.cart.value[0], 3);
    expect(cart.cart.value[0].quantity).toBe(2);
    expect(feedback.notice.value).toBe('mall.actionFailed');
    vi.mocked(removeCartLine).mockRejectedValueOnce(new Error('x'));
    await cart.remove(cart.cart.value[0]);
    expect(cart.cart.value).toHaveLength(1);
    await cart.remove(cart.cart.value[0]);
    expect(cart.cart.value).toEqual([]);
    expect(feedback.notice.value).toBe('mall.cartRemoved');
  });

  it('shows a cart error with the cart tab and clears the notice on a tab switch', async () => {
    const { cart, feedback } = setup();
    await vi.waitFor(() => expect(loadCart).toHaveBeenCalledTimes(1));
    feedback.notice.value = 'old';
    vi.mocked(loadCart).mockRejectedValueOnce(new Error('down'));
    cart.showTab('cart');
    expect(feedback.notice.value).toBe('');
    expect(cart.loading.value).toBe(true);
    await vi.waitFor(() => expect(feedback.error.value).toBe('mall.cartError'));
    expect(cart.loading.value).toBe(false);
  });
});
