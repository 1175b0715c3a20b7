// Checkout in the real host window: the cart becomes an order, its payment QR code is shown, the
// mobile app pays it (the dev service's pay command, the simulator's own path), the check
// completes it, and the order is listed as paid under its tab.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import path from 'node:path';
import { after, before, describe } from 'node:test';
import { promisify } from 'node:util';
import { DEV_PORT } from '../e2e/devService.mjs';
import { build, hostSuite, openMallCard, signInBySms } from './hostSuite.mjs';

const run = promisify(execFile);

/** Pays a payment QR content as `member` through the dev service's command line. */
function payInApp(qr, member) {
  return run(path.join(build, 'devservice', 'vorlane-devservice'), [
    'pay',
    '--port',
    String(DEV_PORT),
    '--qr',
    qr,
    '--member',
    member,
  ]);
}

describe('checkout in the host window', { concurrency: false }, () => {
  const suite = hostSuite('checkout');
  const { step } = suite;
  let product = '';
  let qrContent = '';

  before(() => suite.start());
  after(() => suite.stop());

  step('puts a product in the cart', async () => {
    const { session } = await suite.launch();
    await signInBySms(session, '13800000001');
    await session.click(await session.find('nav a[href="#/mall"]'));
    await session.waitUntil(
      () =>
        document.querySelectorAll('.mall-grid .mall-card').length > 0 &&
        document.querySelector('.mall-detail .mall-detail-title')?.textContent.trim(),
      { what: 'the products and the first product' },
    );
    // The first product that is in stock.
    for (let n = 0; !product; n++) {
      const card = await openMallCard(session, n);
      if (card.inStock) product = card.title;
    }
    await session.click(await session.find('.mall-detail .mall-secondary-button'));
    await session.waitUntil(
      () => document.querySelector('.mall-badge')?.textContent.trim() === '1',
      {
        what: 'the cart badge at 1',
      },
    );
  });

  step('places the order and shows its payment QR code', async () => {
    const { session } = suite.host;
    await session.click((await session.findAll('.mall-tabs .mall-tab'))[1]);
    await session.waitUntil(
      (wanted) =>
        document.querySelector('.mall-cart-line .mall-cart-title')?.textContent.trim() === wanted,
      { args: [product], what: 'the product in the cart' },
    );
    await session.click(await session.find('.mall-cart-footer .brand-button'));
    const total = await session.waitUntil(
      () =>
        !document.querySelector('.checkout-place')?.disabled &&
        document.querySelector('.checkout-total')?.textContent.trim(),
      { what: 'the amounts of the order' },
    );
    await session.click(await session.find('.checkout-place'));
    const shown = await session.waitUntil(
      () => {
        const qr = document.querySelector('.checkout-dialog img.checkout-qr');
        if (!qr?.complete || qr.naturalWidth === 0) return null;
        return {
          title: document.querySelector('.checkout-dialog header h2')?.textContent.trim(),
          alt: qr.alt,
          width: qr.naturalWidth,
          height: qr.naturalHeight,
          shownWidth: qr.getBoundingClientRect().width,
          content: qr.dataset.qrContent,
          amount: document.querySelector('.checkout-pay-amount strong')?.textContent.trim(),
        };
      },
      { what: 'the payment QR code' },
    );
    assert.equal(shown.title, '安全支付');
    assert.equal(shown.alt, '支付二维码');
    assert.ok(shown.width > 0 && shown.height > 0, `QR image ${shown.width}×${shown.height}`);
    assert.ok(shown.shownWidth > 0);
    assert.equal(shown.amount, total);
    assert.match(shown.content, /^vorlane:\/\/pay\?/);
    qrContent = shown.content;
  });

  step('is paid in the app, checked and completed', async () => {
    const { session } = suite.host;
    await session.click(await session.find('.checkout-check'));
    await session.waitUntil(
      () => document.querySelector('.checkout-error')?.textContent.trim() === '暂未确认支付完成。',
      { what: 'the payment still pending before the app paid' },
    );
    const { stdout } = await payInApp(qrContent, '1');
    assert.match(stdout, /"ok":true/);
    await session.click(await session.find('.checkout-check'));
    await session.waitUntil(
      () =>
        !document.querySelector('.checkout-dialog') &&
        document.querySelector('.mall-cart-pane')?.textContent.includes('购物车还是空的。'),
      { what: 'the dialog closed and the cart empty' },
    );
    // The code has paid once; the app cannot pay with it again.
    await assert.rejects(payInApp(qrContent, '1'));
  });

  step('lists the order as paid under its tab', async () => {
    const { session } = suite.host;
    await session.execute(() => {
      location.hash = '#/orders?state=2';
    });
    const card = await session.waitUntil(
      (wanted) => {
        const first = document.querySelector('.order-card');
        const titles = Array.from(first?.querySelectorAll('.order-item-title') ?? [], (t) =>
          t.textContent.trim(),
        );
        return titles.includes(wanted)
          ? {
              tab: document.querySelector('.orders-tab.active')?.textContent.trim(),
              state: first.querySelector('.order-card-state').textContent.trim(),
            }
          : null;
      },
      { args: [product], what: 'the paid order at the top of its tab' },
    );
    assert.match(card.tab, /^待发货/);
    assert.equal(card.state, '待发货');
  });
});
