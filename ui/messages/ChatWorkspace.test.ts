import { mount } from '@vue/test-utils';
import { describe, expect, it } from 'vitest';
import { createCatalogue } from '../shell/i18n';
import ChatWorkspace from './ChatWorkspace.vue';
import { buildChatMessage } from './chatRecords';
import { buildMessageEntry } from './messageEntry';

function mountChat(props: Record<string, unknown> = {}) {
  return mount(ChatWorkspace, {
    props: {
      chat: buildMessageEntry(
        { id: 'a', title: '静静', member_id: '8' },
        'conversation',
        'zh-Hans',
      ),
      messages: [],
      loading: false,
      sending: false,
      error: '',
      closed: false,
      compose: '你好',
      ...props,
    },
    global: { plugins: [createCatalogue('zh-Hans')] },
  });
}

describe('ChatWorkspace', () => {
  it.each([
    ['plain Enter', { key: 'Enter' }, 1],
    ['Enter while composing', { key: 'Enter', isComposing: true }, 0],
    ['Enter with key code 229', { key: 'Enter', keyCode: 229 }, 0],
    ['Shift+Enter', { key: 'Enter', shiftKey: true }, 0],
  ])('%s sends %d times', async (_name, init, sends) => {
    const w = mountChat();
    await w.find('textarea').trigger('keydown', init);
    expect(w.emitted('send')?.length ?? 0).toBe(sends);
  });

  it('shows pictures, links and text by the first rule that fits', () => {
    const w = mountChat({
      messages: [
        buildChatMessage(
          { m_id: 1, message: '照片', message_type: 'image', media: { url: 'https://i/p.png' } },
          'zh-Hans',
        ),
        buildChatMessage(
          { m_id: 2, message: '文件', message_type: 'file', media: { url: 'https://i/f.pdf' } },
          'zh-Hans',
        ),
        buildChatMessage({ m_id: 3, message: '没有图', message_type: 'image' }, 'zh-Hans'),
      ],
    });
    const rows = w.findAll('.chat-row');
    expect(rows[0].find('img.chat-picture').attributes()).toMatchObject({
      src: 'https://i/p.png',
      alt: '照片',
    });
    expect(rows[1].find('a').attributes()).toMatchObject({
      href: 'https://i/f.pdf',
      target: '_blank',
      rel: 'noreferrer noopener',
    });
    expect(rows[2].find('.chat-text').text()).toBe('没有图');
  });

  it('disables composing in a closed chat and says why', () => {
    const w = mountChat({ closed: true });
    expect(w.find('textarea').attributes('disabled')).toBeDefined();
    expect(w.find('button[type=submit]').attributes('disabled')).toBeDefined();
    expect(w.text()).toContain('商品交易已完成，无法继续发送消息。');
  });

  // The back button goes away when used; a window-system tooltip would stay on screen after it.
  it('labels the back button with a drawn tooltip, not a window-system one', () => {
    const w = mountChat();
    const back = w.get('.chat-back');
    expect(back.attributes()).toMatchObject({ 'aria-label': '关闭', 'data-tip': '关闭' });
    expect(back.classes()).toContain('drawn-tip');
    expect(w.findAll('[title]')).toHaveLength(0);
  });
});
