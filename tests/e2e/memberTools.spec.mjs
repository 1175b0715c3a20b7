// The member tools dialog from the profile's counters, in a plain browser against the dev service.
import assert from 'node:assert/strict';
import { after, afterEach, before, describe, it } from 'node:test';
import { launchBrowser, signInBySms, switchLocale } from './browser.mjs';
import { devJson } from './devService.mjs';

const DEMO_PHONE = '13800000001';

describe('member tools', () => {
  let browser;
  let page;
  // What the next confirmation or prompt answers.
  let answer = true;

  before(async () => {
    browser = await launchBrowser();
    page = await browser.context.newPage();
    page.on('dialog', (box) => {
      if (box.type() === 'prompt')
        void (answer === false ? box.dismiss() : box.accept(String(answer)));
      else void (answer === false ? box.dismiss() : box.accept());
    });
    await signInBySms(page, DEMO_PHONE);
    await page
      .locator('.counter[data-mode="balance"] .counter-value', { hasText: '1,234.50' })
      .waitFor();
  });
  after(async () => {
    await browser?.close();
  });
  afterEach(async (t) => {
    if (process.env.VORLANE_E2E_SHOTS && page && t.passed === false) {
      await page.screenshot({
        path: `${process.env.VORLANE_E2E_SHOTS}/memberTools-${t.name.replace(/\W+/g, '-')}.png`,
      });
    }
  });

  const counter = (mode) => page.locator(`.counter[data-mode="${mode}"] .counter-value`);
  const dialog = () => page.locator('.member-tools-dialog');
  const notice = () => dialog().locator('.tools-notice');
  const error = () => dialog().locator('.tools-error');

  async function open(mode) {
    // A failed step before may have left a dialog open.
    if (await dialog().count()) await close();
    await page.locator(`.counter[data-mode="${mode}"]`).click();
    await page.locator(`.member-tools-dialog[data-mode="${mode}"]`).waitFor();
    await dialog().locator('.tools-loading').waitFor({ state: 'detached' });
  }

  async function close() {
    await page.keyboard.press('Escape');
    await dialog().waitFor({ state: 'detached' });
  }

  // Whether a person sees the element: inside the window and inside every scrolled box around it.
  function inSight(locator) {
    return locator.evaluate((element) => {
      const box = element.getBoundingClientRect();
      for (let around = element.parentElement; around; around = around.parentElement) {
        if (!/auto|scroll|hidden/.test(getComputedStyle(around).overflowY)) continue;
        const area = around.getBoundingClientRect();
        if (box.top < area.top || box.bottom > area.bottom) return false;
      }
      return box.height > 0 && box.top >= 0 && box.bottom <= window.innerHeight;
    });
  }

  async function counterNumber(mode) {
    return Number((await counter(mode).textContent()).replace(/[^\d.]/g, ''));
  }

  it('recharges with a seeded card: balance and ledger change, the card is then refused', async () => {
    const [card] = await devJson('GET', '/dev/recharge-cards');
    const amount = Number(card.amount);
    await open('balance');
    // Focus starts on the close button, inside the dialog, and Tab stays inside.
    assert.equal(
      await page.evaluate(() => document.activeElement?.classList.contains('tools-close')),
      true,
    );
    for (let i = 0; i < 4; i++) await page.keyboard.press('Tab');
    assert.equal(
      await page.evaluate(() => !!document.activeElement?.closest('.member-tools-dialog')),
      true,
    );
    const before = await dialog().locator('.ledger-entry').count();
    assert.ok(before > 0);

    const field = dialog().getByRole('textbox', { name: '充值卡号' });
    const submit = dialog().getByRole('button', { name: '充值', exact: true });
    // The result lines come above the form without moving it from under the pointer.
    // As first opened: the Tab round above scrolled the list.
    await dialog()
      .locator('.tools-body')
      .evaluate((body) => body.scrollTo(0, 0));
    const submitBox = await submit.boundingBox();
    await submit.click();
    await error().filter({ hasText: '请输入充值卡号。' }).waitFor();
    assert.deepEqual(await submit.boundingBox(), submitBox);
    await field.fill(` ${card.sn} `);
    await field.press('Enter');
    await notice().filter({ hasText: '充值成功。' }).waitFor();
    assert.deepEqual(await submit.boundingBox(), submitBox);
    assert.equal(await inSight(notice()), true);
    assert.equal(await field.inputValue(), '');
    assert.equal(await dialog().locator('.ledger-entry').count(), before + 1);
    const first = dialog().locator('.ledger-entry').first();
    assert.equal(await first.locator('.ledger-title').textContent(), '充值');
    assert.match(
      (await first.locator('.ledger-value').textContent()).trim(),
      new RegExp(`^\\+¥\\s?${amount}(\\.00)?$`),
    );

    await field.fill(card.sn);
    await field.press('Enter');
    await error().filter({ hasText: '无法使用该充值卡。' }).waitFor();
    // The refusal replaces the earlier success and is seen beside the form, not below the ledger.
    assert.equal(await notice().count(), 0);
    assert.equal(await inSight(error()), true);
    await close();
    // Focus goes back to the counter that opened the dialog.
    assert.equal(await page.evaluate(() => document.activeElement?.dataset.mode), 'balance');
    const expected = (1234.5 + amount).toLocaleString('en-US', { minimumFractionDigits: 2 });
    await counter('balance').filter({ hasText: expected }).waitFor();
  });

  it('shows the points with their rules', async () => {
    await open('points');
    await dialog()
      .locator('.points-rule', { hasText: '会员注册' })
      .filter({ hasText: '+200' })
      .waitFor();
    await dialog()
      .locator('.points-rule', { hasText: '订单积分比例' })
      .filter({ hasText: '10%' })
      .waitFor();
    assert.equal(await dialog().locator('.ledger-entry').count(), 10);
    await dialog().getByRole('button', { name: '加载更多' }).click();
    await dialog().locator('.ledger-entry').nth(10).waitFor();
    assert.equal(await dialog().getByRole('button', { name: '加载更多' }).count(), 0);
    await close();
  });

  it('receives a voucher from the available tab', async () => {
    const held = await counterNumber('vouchers');
    await open('vouchers');
    const owned = dialog().getByRole('tab', { name: /我的优惠券/ });
    await owned.filter({ hasText: String(held) }).waitFor();
    await dialog()
      .getByRole('tab', { name: /可领取优惠券/ })
      .click();
    const template = dialog().locator('.voucher-card', { hasText: '周末满减券' });
    await template.locator('.voucher-minimum', { hasText: '满 ¥199 可用' }).waitFor();
    // Already held up to its limit: not receivable.
    assert.equal(
      await dialog()
        .locator('.voucher-card', { hasText: '新人满减券' })
        .locator('button')
        .isDisabled(),
      true,
    );
    await template.getByRole('button', { name: '领取' }).click();
    await notice().filter({ hasText: '优惠券已领取。' }).waitFor();
    await owned.filter({ hasText: String(held + 1) }).waitFor();
    await dialog().locator('.voucher-card', { hasText: '周末满减券' }).first().waitFor();
    await close();
    await counter('vouchers')
      .filter({ hasText: String(held + 1) })
      .waitFor();
  });

  it('removes a favourite of each kind', async () => {
    const count = await counterNumber('favorites');
    await open('favorites');
    const kinds = ['used', 'product', 'life'];
    for (const kind of kinds) {
      const entry = dialog().locator(`.favorite-entry[data-target-type="${kind}"]`).first();
      const title = await entry.locator('.favorite-open').textContent();
      const image = entry.locator('img.favorite-image');
      if (await image.count()) {
        await page.waitForFunction(
          (el) => el.complete && el.naturalWidth > 0,
          await image.elementHandle(),
        );
      }
      answer = true;
      await entry.getByRole('button', { name: '取消收藏' }).click();
      await notice().filter({ hasText: '已取消收藏。' }).waitFor();
      await dialog()
        .locator('.favorite-open', { hasText: title.trim() })
        .waitFor({ state: 'detached' });
    }
    await close();
    await counter('favorites')
      .filter({ hasText: String(count - kinds.length) })
      .waitFor();
    // Gone on a fresh load too.
    await open('favorites');
    assert.equal(await dialog().locator('.favorite-entry').count(), count - kinds.length);
    await close();
  });

  it('adds, renames, blocks and deletes friends', async () => {
    const friends = await counterNumber('friends');
    await open('friends');
    const search = dialog().getByRole('searchbox', { name: '搜索账号、姓名或手机号' });
    await search.fill('李文浩');
    await search.press('Enter');
    const result = dialog().locator('.search-results .friend-row[data-member-id="13"]');
    await result.getByRole('button', { name: '添加好友' }).click();
    await notice().filter({ hasText: '已添加好友。' }).waitFor();
    await result.locator('.friend-status', { hasText: '好友' }).waitFor();
    assert.equal(await result.getByRole('button', { name: '添加好友' }).count(), 0);

    const row = dialog().locator('.my-friends .friend-row[data-member-id="13"]');
    answer = '  文浩  ';
    await row.getByRole('button', { name: '修改备注' }).click();
    await notice().filter({ hasText: '好友备注已保存。' }).waitFor();
    await row.locator('.friend-name', { hasText: '文浩' }).waitFor();

    answer = true;
    await row.getByRole('button', { name: '屏蔽好友' }).click();
    await notice().filter({ hasText: '已屏蔽好友。' }).waitFor();
    await row.waitFor({ state: 'detached' });

    const old = dialog().locator('.my-friends .friend-row[data-member-id="2"]');
    answer = false;
    await old.getByRole('button', { name: '删除好友' }).click();
    assert.equal(await old.count(), 1);
    answer = true;
    await old.getByRole('button', { name: '删除好友' }).click();
    await notice().filter({ hasText: '已删除好友。' }).waitFor();
    await old.waitFor({ state: 'detached' });

    // The search now reads the block.
    await search.press('Enter');
    await result.locator('.friend-status', { hasText: '已屏蔽' }).waitFor();
    await close();
    // One added and blocked, one deleted.
    await counter('friends')
      .filter({ hasText: String(friends - 1) })
      .waitFor();
  });

  it('reads the ledgers in Korean after a switch of language, while open', async () => {
    await open('points');
    await switchLocale(page, 'ko');
    await dialog().locator('h2', { hasText: '포인트 내역' }).waitFor();
    // The newest line is a daily login, described in Korean.
    const login = dialog().locator('.ledger-entry').first();
    await login.locator('.ledger-title', { hasText: '로그인' }).waitFor();
    await login.locator('.ledger-description', { hasText: '매일 로그인' }).waitFor();
    assert.equal((await login.locator('.ledger-value').textContent()).trim(), '+10');
    await dialog().locator('.points-rule', { hasText: '회원가입' }).waitFor();
    await close();
    await open('balance');
    await dialog().locator('.ledger-entry .ledger-title', { hasText: '충전' }).first().waitFor();
    await close();
    await switchLocale(page, 'zh-Hans');
  });
});
