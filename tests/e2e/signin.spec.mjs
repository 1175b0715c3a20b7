// Signing in through the panel: SMS with the code from the dev outbox, QR approved by the app.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { launchBrowser } from './browser.mjs';
import { devJson } from './devService.mjs';

describe('sign-in panel', () => {
  let browser;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
  });

  it('refuses an invalid number without sending a code', async () => {
    const page = await browser.newPage('/profile');
    const panel = page.locator('form.login-panel');
    await panel.locator('input[name="phone"]').fill('12800000001');
    await panel.locator('.login-send-button').click();
    await panel.locator('.login-error', { hasText: '请输入正确的中国大陆手机号码。' }).waitFor();
    await page.close();
  });

  it('signs in by SMS and stays signed in across routes', async () => {
    const page = await browser.newPage('/profile');
    const panel = page.locator('form.login-panel');
    await panel.locator('input[name="phone"]').fill('138 0000 0001');
    const send = panel.locator('.login-send-button');
    await send.click();
    await panel.locator('.login-hint', { hasText: '验证码已发送至 13800000001。' }).waitFor();
    assert.equal(await panel.locator('input[name="phone"]').inputValue(), '13800000001');
    assert.match(await send.innerText(), /^\d+秒后重发$/);
    assert.equal(await send.isDisabled(), true);

    // A wrong code first: the service's own text is not shown, the generic line is.
    await panel.locator('input[name="code"]').fill('000000');
    await panel.locator('.login-submit').click();
    await panel.locator('.login-error', { hasText: '请检查手机号或短信验证码。' }).waitFor();
    assert.equal(await panel.locator('input[name="code"]').inputValue(), '');

    const { code } = await devJson('GET', '/dev/sms/latest?phone=13800000001');
    await panel.locator('input[name="code"]').fill(code);
    await panel.locator('input[name="code"]').press('Enter');
    await panel.waitFor({ state: 'detached' });
    await page.locator('.sidebar-footer', { hasText: 'ID 1' }).waitFor();
    await page.close();
  });

  it('signs in by QR once the mobile app approves the ticket', async () => {
    const fresh = await launchBrowser();
    try {
      const page = await fresh.newPage('/profile');
      const panel = page.locator('form.login-panel');
      await panel.getByRole('tab', { name: '扫码登录' }).click();
      const image = panel.locator('.login-qr-box img[alt="扫码登录"]');
      await image.waitFor();
      assert.match(await image.getAttribute('src'), /^data:image\/png;base64,/);
      assert.deepEqual(
        await image.evaluate((img) => [img.naturalWidth, img.naturalHeight]),
        [224, 224],
      );
      await panel
        .locator('.login-qr-caption', { hasText: /请在 \d+ 秒内使用手机 App 确认登录。/ })
        .waitFor();

      // Switching to SMS and back cancels the first ticket and makes a new one.
      const [first] = await devJson('GET', '/dev/qr/pending');
      await panel.getByRole('tab', { name: '手机验证' }).click();
      await panel.getByRole('tab', { name: '扫码登录' }).click();
      await image.waitFor();
      let pending = await devJson('GET', '/dev/qr/pending');
      for (let i = 0; i < 50 && pending.some((t) => t.ticket === first.ticket); i++) {
        await page.waitForTimeout(100);
        pending = await devJson('GET', '/dev/qr/pending');
      }
      assert.equal(pending.length, 1);
      assert.notEqual(pending[0].ticket, first.ticket);

      await devJson('POST', '/dev/qr/approve', { qr: pending[0].qr_content, member_id: '2' });
      await panel.waitFor({ state: 'detached' });
      await page.locator('.sidebar-footer', { hasText: 'ID 2' }).waitFor();
      assert.deepEqual(await devJson('GET', '/dev/qr/pending'), []);
    } finally {
      await fresh.close();
    }
  });
});
