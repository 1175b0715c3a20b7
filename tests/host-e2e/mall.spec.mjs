// The mall's cart in the real host window: sign in, fill the cart, change a quantity, and find
// the same cart after the host restarts.
import assert from 'node:assert/strict';
import { after, before, describe } from 'node:test';
import { requestWindowClose, waitForExit, x11CloseTool } from './hostApp.mjs';
import { build, hostSuite, openMallCard, signInBySms } from './hostSuite.mjs';

/** The cart lines on screen as "title×quantity", in order. */
function cartShown() {
  return Array.from(
    document.querySelectorAll('.mall-cart-line'),
    (line) =>
      `${line.querySelector('.mall-cart-title').textContent.trim()}×${line
        .querySelector('.mall-quantity')
        .textContent.trim()}`,
  ).join('|');
}

describe('the mall in the host window', { concurrency: false }, () => {
  const suite = hostSuite('mall');
  const { step } = suite;
  let cartBefore = '';

  before(() => suite.start());
  after(() => suite.stop());

  step('signs in and opens the mall', async () => {
    const { session } = await suite.launch();
    await signInBySms(session, '13800000003');
    await session.click(await session.find('nav a[href="#/mall"]'));
    // Service images in the window are the host's own work in progress; the cards and the
    // selected product's detail are what this suite waits for.
    await session.waitUntil(
      () =>
        document.querySelectorAll('.mall-grid .mall-card').length >= 24 &&
        document.querySelector('.mall-detail .mall-detail-title')?.textContent.trim(),
      { what: 'the first page of products and the first product' },
    );
  });

  step('adds two products to the cart', async () => {
    const { session } = suite.host;
    let added = 0;
    for (let n = 0; added < 2; n++) {
      // A sold-out product is passed over for the next card.
      if (!(await openMallCard(session, n)).inStock) continue;
      await session.click(await session.find('.mall-detail .mall-secondary-button'));
      added++;
      await session.waitUntil(
        (count) => document.querySelector('.mall-badge')?.textContent.trim() === String(count),
        { args: [added], what: `the cart badge at ${added}` },
      );
    }
  });

  step('changes a quantity in the cart tab', async () => {
    const { session } = suite.host;
    await session.click((await session.findAll('.mall-tabs .mall-tab'))[1]);
    await session.waitUntil(() => document.querySelectorAll('.mall-cart-line').length === 2, {
      what: 'two cart lines',
    });
    const buttons = await session.findAll('.mall-cart-line:first-child .mall-step');
    await session.click(buttons[1]);
    await session.waitUntil(
      () =>
        document.querySelector('.mall-cart-line:first-child .mall-quantity')?.textContent.trim() ===
          '2' && document.querySelector('.mall-badge')?.textContent.trim() === '3',
      { what: 'the first line at 2 and the badge at 3' },
    );
    cartBefore = await session.execute(cartShown);
  });

  step('shows the same cart after the host restarts', async () => {
    const { session, pid } = suite.host;
    await requestWindowClose(x11CloseTool(build), suite.desktop.display);
    await waitForExit(pid);
    await session.end();
    suite.host = null;

    const restarted = (await suite.launch()).session;
    await restarted.waitUntil(
      () => document.querySelector('.sidebar-footer .account-name')?.textContent.trim(),
      {
        what: 'the restored member',
      },
    );
    await restarted.execute(() => {
      location.hash = '#/mall';
    });
    await restarted.waitUntil(
      () => document.querySelector('.mall-badge')?.textContent.trim() === '3',
      {
        what: 'the cart badge after the restart',
      },
    );
    await restarted.click((await restarted.findAll('.mall-tabs .mall-tab'))[1]);
    const shown = await restarted.waitUntil(
      () => (document.querySelectorAll('.mall-cart-line').length === 2 ? 'ready' : null),
      { what: 'the cart after the restart' },
    );
    assert.equal(shown, 'ready');
    assert.equal(await restarted.execute(cartShown), cartBefore);
  });
});
