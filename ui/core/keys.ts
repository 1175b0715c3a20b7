// Enter as a submit key. While an input method is composing (Chinese, Korean), Enter confirms the
// composition and must never submit half-typed text.

export function isComposing(event: KeyboardEvent): boolean {
  // keyCode 229 is what browsers report for keys the input method takes.
  return event.isComposing || event.keyCode === 229;
}

/** Enter that submits: not composing. */
export function isSubmitEnter(event: KeyboardEvent): boolean {
  return event.key === 'Enter' && !isComposing(event);
}

/** Enter without any modifier and not composing; Shift+Enter and the like stay line breaks. */
export function isPlainSubmitEnter(event: KeyboardEvent): boolean {
  return (
    isSubmitEnter(event) && !event.shiftKey && !event.ctrlKey && !event.altKey && !event.metaKey
  );
}
