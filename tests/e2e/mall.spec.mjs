// The mall, its cart and the address manager in a plain browser against the dev service.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { expectInView, launchBrowser, signInBySms } from './browser.mjs';
import { DEV_ORIGIN } from './devService.mjs';

/**
 * The member pays in the mobile app: the simulator's scan-to-pay screen, with the scanned QR
 * content, or else the member's one awaiting payment picked from its list.
 */
async function payInSimulator(context, member, qrContent) {
  const app = await context.newPage();
  await app.goto(`${DEV_ORIGIN}/app/pay?member=${member}`);
  await app.waitForFunction((id) => document.getElementById('member').value === id, member);
  if (qrContent) {
    await app.locator('#qr').fill(qrContent);
    await app.locator('#pay-scanned').click();
  } else {
    await app.locator('#pending li.payment').first().getByRole('button').click();
  }
  await app.locator('#status', { hasText: '支付成功' }).waitFor();
  await app.locator('#empty').waitFor();
  await app.close();
}

function apiCalls(page) {
  const calls = [];
  page.on('request', (request) => {
    const url = new URL(request.url());
    if (url.pathname.startsWith('/v1/'))
      calls.push({ path: url.pathname, query: url.searchParams, body: request.postData() ?? '' });
  });
  return {
    of: (path) => calls.filter((call) => call.path === path),
    last: (path) => calls.filter((call) => call.path === path).at(-1),
  };
}

const cards = '.mall-grid .mall-card';

async function cardIds(page) {
  return page.locator(cards).evaluateAll((all) => all.map((card) => card.dataset.productId));
}

/** Waits until the grid shows exactly the products of an items_list reply. */
async function showsReply(page, replyPromise) {
  const reply = await (await replyPromise).json();
  const ids = reply.data.items_list.map((item) => String(item.items_id));
  await page.waitForFunction(
    ([selector, expected]) =>
      [...document.querySelectorAll(selector)].map((card) => card.dataset.productId).join() ===
      expected.join(),
    [cards, ids],
  );
  return reply;
}

async function imagesLoaded(locator) {
  await locator.first().waitFor();
  const sizes = await locator.evaluateAll((images) =>
    Promise.all(
      images.map(async (image) => {
        if (!image.complete) await new Promise((done) => image.addEventListener('load', done));
        return image.naturalWidth;
      }),
    ),
  );
  assert.ok(sizes.length > 0 && sizes.every((width) => width > 0), `image sizes ${sizes}`);
}

/** Selects the first product from the index on that is in stock; gives its title. */
async function selectBuyable(page, index) {
  for (let n = index; ; n++) {
    const card = page.locator(cards).nth(n);
    const title = await card.locator('.mall-card-title').innerText();
    await card.click();
    await page.locator('.mall-detail .mall-detail-title', { hasText: title }).waitFor();
    await page
      .locator(`.mall-detail[data-product-id="${await card.getAttribute('data-product-id')}"]`)
      .waitFor();
    if (!(await page.locator('.mall-detail .brand-button').isDisabled())) return title;
  }
}

function amountOf(text) {
  return Number(text.replace(/[^\d.]/g, ''));
}

describe('mall signed out', () => {
  let browser;
  let page;

  before(async () => {
    browser = await launchBrowser();
    page = await browser.newPage('/mall');
    await page.locator(cards).first().waitFor();
  });
  after(async () => browser?.close());

  it('browses without a session but asks to sign in for the cart', async () => {
    await page.locator('.mall-detail .brand-button').waitFor();
    await page.getByRole('button', { name: '加入购物车' }).click();
    await page.locator('.mall-notice', { hasText: '请先登录后使用购物功能。' }).waitFor();
    await page.getByRole('tab', { name: '购物车' }).click();
    await page.locator('.mall-cart-pane form.login-panel').waitFor();
    await page.locator('.mall-cart-pane', { hasText: '购物车还是空的。' }).waitFor();
  });
});

describe('mall', () => {
  let browser;
  let page;
  let api;

  const detail = () => page.locator('.mall-detail');
  const cartTab = () => page.getByRole('tab', { name: /购物车/ });

  before(async () => {
    browser = await launchBrowser();
    page = await browser.context.newPage();
    api = apiCalls(page);
    await signInBySms(page, '13800000001');
    await page.locator('nav a[href="#/mall"]').first().click();
    await page.locator(cards).first().waitFor();
  });
  after(async () => browser?.close());

  it('shows the first page with images, selects the first product and pages further', async () => {
    assert.equal((await cardIds(page)).length, 24);
    await imagesLoaded(page.locator(`${cards} img`).first());
    const first = page.locator(cards).first();
    assert.match(await first.getAttribute('class'), /selected/);
    const title = await first.locator('.mall-card-title').innerText();
    await detail().locator('.mall-detail-title', { hasText: title }).waitFor();
    await imagesLoaded(detail().locator('img'));
    assert.match(await detail().locator('.mall-detail-store').innerText(), /· 库存 \d+ 件/);

    const pane = page.locator('.mall-catalog-pane');
    const next = page.waitForResponse(
      (r) => r.url().includes('/v1/items/items_list') && r.url().includes('curpage=2'),
    );
    await pane.evaluate((el) => el.scrollTo(0, el.scrollHeight));
    await next;
    await page.waitForFunction(
      (selector) => document.querySelectorAll(selector).length === 48,
      cards,
    );
    const ids = await cardIds(page);
    assert.equal(new Set(ids).size, 48);
  });

  it('filters by category and searches after a pause', async () => {
    const chip = page.locator('.mall-chip', { hasText: '数码家电' });
    const filtered = page.waitForResponse((r) => r.url().includes('/v1/items/items_list'));
    await chip.click();
    const reply = await showsReply(page, filtered);
    assert.ok(reply.data.items_list.length > 0);
    assert.ok(reply.data.items_list.every((item) => item.gc_id === 204));
    assert.equal(api.last('/v1/items/items_list').query.get('gc_id'), '204');
    assert.match(await chip.getAttribute('class'), /active/);

    await page.locator('.mall-chip', { hasText: '全部' }).click();
    const searched = page.waitForResponse(
      (r) => r.url().includes('/v1/items/items_list') && r.url().includes('keyword='),
    );
    await page.locator('.mall-catalog-pane input[type="search"]').fill(' 泡菜 ');
    const found = await showsReply(page, searched);
    assert.equal(api.last('/v1/items/items_list').query.get('keyword'), '泡菜');
    assert.ok(found.data.items_list.length > 0);
    for (const text of await page.locator(`${cards} .mall-card-title`).allInnerTexts()) {
      assert.match(text, /泡菜/);
    }
    const all = page.waitForResponse((r) => r.url().includes('/v1/items/items_list'));
    await page.locator('.mall-catalog-pane input[type="search"]').fill('');
    await showsReply(page, all);
  });

  it('adds a product twice and shows the raised quantity in the cart', async () => {
    const title = await selectBuyable(page, 1);
    for (let n = 0; n < 2; n++) {
      await page.getByRole('button', { name: '加入购物车' }).click();
      await page.locator('.mall-notice', { hasText: '已加入购物车。' }).waitFor();
      await page.locator('.mall-badge', { hasText: String(n + 1) }).waitFor();
    }
    await cartTab().click();
    const line = page.locator('.mall-cart-line', { hasText: title });
    await line.locator('.mall-quantity', { hasText: '2' }).waitFor();
    await imagesLoaded(line.locator('img'));
    const price = amountOf(await line.locator('.mall-cart-price').innerText());
    assert.equal(
      amountOf(await page.locator('.mall-cart-total').innerText()),
      Math.round(price * 200) / 100,
    );
  });

  it('changes a quantity and removes a line', async () => {
    await page.getByRole('tab', { name: '商品' }).click();
    const title = await selectBuyable(page, 2);
    await page.getByRole('button', { name: '加入购物车' }).click();
    await page.locator('.mall-badge', { hasText: '3' }).waitFor();
    await cartTab().click();
    const line = page.locator('.mall-cart-line', { hasText: title });
    await line.getByRole('button', { name: '增加数量' }).click();
    await page.locator('.mall-cart-notice', { hasText: '已更新商品数量。' }).waitFor();
    await line.locator('.mall-quantity', { hasText: '2' }).waitFor();
    await page.locator('.mall-badge', { hasText: '4' }).waitFor();
    assert.equal(
      new URLSearchParams(api.last('/v1/member_cart/cart_edit_quantity').body).get('quantity'),
      '2',
    );

    await line.getByRole('button', { name: '从购物车删除' }).click();
    await page.locator('.mall-cart-notice', { hasText: '已从购物车删除。' }).waitFor();
    await line.waitFor({ state: 'detached' });
    await page.locator('.mall-badge', { hasText: '2' }).waitFor();
  });

  it('buy now hands the single line on and leaves the cart alone', async () => {
    await page.getByRole('tab', { name: '商品' }).click();
    const title = await selectBuyable(page, 5);
    await detail().getByRole('button', { name: '增加数量' }).click();
    await detail().getByRole('button', { name: '增加数量' }).click();
    await detail().locator('.mall-quantity', { hasText: '3' }).waitFor();
    const id = await detail().getAttribute('data-product-id');
    await page.getByRole('button', { name: '立即购买' }).click();
    const dialog = page.getByRole('dialog', { name: '确认订单' });
    await dialog.waitFor();
    assert.equal(await dialog.getAttribute('data-direct'), 'true');
    // The lines show once the dialog has read the addresses; count them then.
    await dialog.locator('.checkout-line', { hasText: title }).locator('text=× 3').waitFor();
    assert.equal(await dialog.locator('.checkout-line').count(), 1);
    await dialog.locator('.checkout-total').waitFor();
    const sent = new URLSearchParams(api.last('/v1/member_buy/buy_step1').body);
    assert.equal(sent.get('cart_id'), `${id}|3`);
    assert.equal(sent.get('ifcart'), '0');
    await page.locator('.mall-badge', { hasText: '2' }).waitFor();
  });

  it('adds an address, makes it the default and deletes one', async () => {
    const dialog = page.getByRole('dialog', { name: '确认订单' });
    await dialog.getByRole('button', { name: '管理收货地址' }).click();
    const manager = dialog.locator('.address-manager');
    await manager.locator('text=已保存 2 个地址').waitFor();
    await manager.getByRole('button', { name: '添加地址' }).click();
    const save = manager.getByRole('button', { name: '保存地址' });
    assert.equal(await save.isDisabled(), true);
    await manager.locator('label', { hasText: '收货人' }).locator('input').fill('金美兰');
    await manager.locator('label', { hasText: '联系电话' }).locator('input').fill('13800000001');
    await manager.locator('select.address-district').selectOption({ label: '铁南区' });
    await manager.locator('.address-preview', { hasText: '吉林 延边 延吉 铁南区' }).waitFor();
    await manager.locator('label', { hasText: '详细地址' }).locator('input').fill('长白路 5 号');
    await save.click();
    await manager.locator('text=地址已保存。').waitFor();
    await manager.locator('text=已保存 3 个地址').waitFor();
    const sent = new URLSearchParams(api.last('/v1/member_address/address_add').body);
    assert.equal(sent.get('area_info'), '吉林 延边 延吉 铁南区');
    assert.equal(sent.get('city_id'), '1674');
    assert.equal(sent.get('is_default'), 'false');

    const added = () => manager.locator('.address-entry', { hasText: '长白路 5 号' });
    assert.equal(await added().locator('.address-default').count(), 0);
    await added().getByRole('button', { name: '设为默认地址' }).click();
    await added().locator('.address-default').waitFor();
    assert.equal(await manager.locator('.address-default').count(), 1);
    assert.equal(await added().getByRole('button', { name: '设为默认地址' }).isDisabled(), true);

    const doomed = manager.locator('.address-entry', { hasText: '海兰路 66 号' });
    page.once('dialog', (box) => {
      assert.equal(box.message(), '确定删除该地址吗？');
      void box.dismiss();
    });
    const deletions = api.of('/v1/member_address/address_del').length;
    await doomed.getByRole('button', { name: '删除地址' }).click();
    assert.equal(api.of('/v1/member_address/address_del').length, deletions);
    page.once('dialog', (box) => void box.accept());
    await doomed.getByRole('button', { name: '删除地址' }).click();
    await manager.locator('text=已保存 2 个地址').waitFor();
    await doomed.waitFor({ state: 'detached' });
    await dialog.getByRole('button', { name: '稍后支付' }).click();
    await dialog.waitFor({ state: 'detached' });
  });

  it('scrolls the picture strip sideways with the wheel and has no vertical bar', async () => {
    await page.evaluate(() => sessionStorage.setItem('vorlane.mall.productId', '5001'));
    await page.locator('nav a[href="#/"]').first().click();
    await page.locator('nav a[href="#/mall"]').first().click();
    const strip = page.locator('.mall-detail[data-product-id="5001"] .mall-detail-images');
    await imagesLoaded(strip.locator('img'));
    const metrics = () =>
      strip.evaluate((el) => ({
        left: el.scrollLeft,
        top: el.scrollTop,
        verticalBar: el.offsetWidth - el.clientWidth,
        pictures: el.querySelectorAll('img').length,
        width: el.clientWidth,
      }));
    const start = await metrics();
    assert.ok(start.pictures >= 2, `${start.pictures} pictures`);
    assert.deepEqual([start.left, start.verticalBar], [0, 0]);
    await strip.hover();
    await page.mouse.wheel(0, 100);
    // One wheel turn brings the next whole picture, not a few pixels of the first.
    await page.waitForFunction(
      (el) => Math.abs(el.scrollLeft - (el.clientWidth + 8)) < 2,
      await strip.elementHandle(),
    );
    assert.equal((await metrics()).top, 0);
  });

  it('shows a store voucher as the discount and the goods at their own price', async () => {
    await detail().getByRole('button', { name: '增加数量' }).click();
    await detail().locator('.mall-quantity', { hasText: '2' }).waitFor();
    await page.getByRole('button', { name: '立即购买' }).click();
    const dialog = page.getByRole('dialog', { name: '确认订单' });
    const total = dialog.locator('.checkout-total');
    await total.waitFor();
    const figures = await dialog
      .locator('.checkout-summary')
      .evaluate((list) =>
        Object.fromEntries(
          [...list.querySelectorAll('dt')].map((term) => [
            term.textContent.trim(),
            term.nextElementSibling.textContent.trim(),
          ]),
        ),
      );
    // Two of 辛拉面五连包 at ¥19.90; the store's ¥5 voucher is the discount, not a cheaper price.
    assert.equal(amountOf(figures['商品金额']), 39.8);
    assert.match(figures['优惠'], /^-¥5(\.00)?$/);
    assert.equal(
      amountOf(figures['合计']),
      Math.round((39.8 + amountOf(figures['运费']) - 5) * 100) / 100,
    );
    await dialog.getByRole('button', { name: '稍后支付' }).click();
    await dialog.waitFor({ state: 'detached' });
  });

  it('shows the stock left once an order from the detail is bought', async () => {
    const stockOf = async () =>
      Number((await detail().locator('.mall-detail-store').innerText()).match(/库存 (\d+) 件/)[1]);
    const before = await stockOf();
    const quantity = Number(await detail().locator('.mall-quantity').innerText());
    assert.ok(before > quantity, `stock ${before}, quantity ${quantity}`);
    await page.getByRole('button', { name: '立即购买' }).click();
    const dialog = page.getByRole('dialog', { name: '确认订单' });
    await dialog.locator('.checkout-total').waitFor();
    await dialog.getByRole('button', { name: '提交订单' }).click();
    const payment = page.getByRole('dialog', { name: '安全支付' });
    const qr = payment.getByRole('img', { name: '支付二维码' });
    await qr.waitFor();
    await payInSimulator(browser.context, '1', await qr.getAttribute('data-qr-content'));
    await payment.getByRole('button', { name: '确认支付结果' }).click();
    await payment.waitFor({ state: 'detached' });
    // The goods were taken from the stock; the detail that stays on screen says so.
    await detail()
      .locator('.mall-detail-store', { hasText: `库存 ${before - quantity} 件` })
      .waitFor();
  });

  it('checks out the cart, pays by the QR code in the app and empties the cart', async () => {
    await cartTab().click();
    await page.locator('.mall-cart-line').first().waitFor();
    await page.getByRole('button', { name: '提交订单' }).click();
    const dialog = page.getByRole('dialog', { name: '确认订单' });
    await dialog.waitFor();
    assert.equal(await dialog.getAttribute('data-direct'), 'false');
    const total = await dialog.locator('.checkout-total').innerText();
    await dialog.getByRole('button', { name: '提交订单' }).click();
    const payment = page.getByRole('dialog', { name: '安全支付' });
    const qr = payment.getByRole('img', { name: '支付二维码' });
    await qr.waitFor();
    await imagesLoaded(qr);
    assert.equal(await qr.evaluate((image) => image.naturalWidth), 230);
    assert.equal(await payment.locator('.checkout-pay-amount strong').innerText(), total);

    const check = payment.getByRole('button', { name: '确认支付结果' });
    await check.scrollIntoViewIfNeeded();
    const checkBox = await check.boundingBox();
    await check.click();
    await payment.locator('text=暂未确认支付完成。').waitFor();
    // The answer's line takes room kept for it: the dialog does not move under the pointer.
    assert.deepEqual(await check.boundingBox(), checkBox);

    await payInSimulator(browser.context, '1', await qr.getAttribute('data-qr-content'));
    await payment.getByRole('button', { name: '确认支付结果' }).click();
    await page.locator('.checkout-dialog').waitFor({ state: 'detached' });
    await page.locator('.mall-cart-pane', { hasText: '购物车还是空的。' }).waitFor();
    // The dialog is gone; the pane that stays says the payment went through.
    await expectInView(page.getByRole('status').filter({ hasText: '支付已确认' }));
    assert.equal(await page.locator('.mall-badge').count(), 0);
  });

  it('opens a handed-over sold-out product with both purchase buttons disabled', async () => {
    await page.evaluate(() => sessionStorage.setItem('vorlane.mall.productId', '5005'));
    await page.locator('nav a[href="#/"]').first().click();
    await page.locator('nav a[href="#/mall"]').first().click();
    await detail().locator('[data-product-id="5005"], .mall-detail-title').first().waitFor();
    await page.locator('.mall-detail[data-product-id="5005"]').waitFor();
    assert.equal((await cardIds(page))[0], '5005');
    assert.equal(await page.evaluate(() => sessionStorage.getItem('vorlane.mall.productId')), null);
    assert.match(await detail().locator('.mall-detail-store').innerText(), /库存 0 件/);
    assert.equal(await page.getByRole('button', { name: '加入购物车' }).isDisabled(), true);
    assert.equal(await page.getByRole('button', { name: '立即购买' }).isDisabled(), true);
  });
});

describe('orders', () => {
  let browser;
  let page;
  let api;

  before(async () => {
    browser = await launchBrowser();
    page = await browser.context.newPage();
    api = apiCalls(page);
    await signInBySms(page, '13800000002');
  });
  after(async () => browser?.close());

  it('opens on the tab of the address and keeps the tab in the address', async () => {
    await page.evaluate(() => {
      location.hash = '#/orders?state=3';
    });
    await page.locator('.order-card').first().waitFor();
    assert.match(await page.locator('.orders-tab.active').innerText(), /^待收货/);
    assert.equal(api.last('/v1/member_order/order_list').query.get('state_type'), '3');
    for (const state of await page.locator('.order-card-state').allInnerTexts()) {
      assert.equal(state, '待收货');
    }
    await imagesLoaded(page.locator('.order-item img'));
    await page.locator('.orders-tab', { hasText: '全部' }).click();
    await page.waitForFunction(() => location.hash === '#/orders');
    await page.waitForFunction(() => document.querySelectorAll('.order-card').length > 2);
    assert.equal(api.last('/v1/member_order/order_list').query.get('state_type'), null);
    await page
      .locator('.orders-tab', { hasText: '待付款' })
      .locator('.orders-badge', { hasText: '2' })
      .waitFor();
    // Nothing failed: the header's button reads as a refresh; 重试 belongs to a failed load.
    const reloaded = page.waitForResponse((r) => r.url().includes('/v1/member_order/order_list'));
    await page.locator('.orders-header').getByRole('button', { name: '刷新' }).click();
    await reloaded;
    await page.locator('.order-card').first().waitFor();
    assert.equal(await page.getByRole('button', { name: '重试' }).count(), 0);
  });

  it('pays an unpaid order later from the orders view', async () => {
    await page.locator('.orders-tab', { hasText: '待付款' }).click();
    await page.waitForFunction(() => location.hash === '#/orders?state=1');
    const card = page.locator('.order-card').first();
    await card.getByRole('button', { name: '立即支付' }).click();
    const payment = page.getByRole('dialog', { name: '安全支付' });
    const qr = payment.getByRole('img', { name: '支付二维码' });
    await qr.waitFor();
    await imagesLoaded(qr);
    await payInSimulator(browser.context, '2');
    await payment.getByRole('button', { name: '确认支付结果' }).click();
    await payment.waitFor({ state: 'detached' });
    await page.locator('.orders-status', { hasText: '暂无订单。' }).waitFor();
    await expectInView(page.getByRole('status').filter({ hasText: '支付已确认' }));
    await page.locator('.orders-tab', { hasText: '待发货' }).click();
    await page
      .locator('.orders-tab', { hasText: '待发货' })
      .locator('.orders-badge', { hasText: '3' })
      .waitFor();
  });
});
