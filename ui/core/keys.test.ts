import { describe, expect, it } from 'vitest';
import { isPlainSubmitEnter, isSubmitEnter } from './keys';

describe('Enter as a submit key', () => {
  it.each([
    ['plain Enter', { key: 'Enter' }, true, true],
    ['Enter confirming a composition', { key: 'Enter', isComposing: true }, false, false],
    ['input method key code 229', { key: 'Enter', keyCode: 229 }, false, false],
    ['Shift+Enter', { key: 'Enter', shiftKey: true }, true, false],
    ['Ctrl+Enter', { key: 'Enter', ctrlKey: true }, true, false],
    ['another key', { key: 'a' }, false, false],
  ])('%s', (_name, init, submit, plain) => {
    const event = new KeyboardEvent('keydown', init);
    expect(isSubmitEnter(event)).toBe(submit);
    expect(isPlainSubmitEnter(event)).toBe(plain);
  });
});
