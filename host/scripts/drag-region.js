// Gives elements of class "window-drag-region" window behaviour: dragging with the primary
// button moves the window, a double click toggles maximized. Links, buttons and fields
// inside keep their own behaviour.
(() => {
  'use strict';
  if (window.top !== window) return;
  const host = window.__VORLANE_HOST__;
  if (!host) return;

  const REGION = '.window-drag-region';
  const INTERACTIVE = [
    'a[href]',
    'button',
    'input',
    'select',
    'textarea',
    'label',
    'summary',
    'details',
    'option',
    '[contenteditable]:not([contenteditable="false"])',
    '[role="button"]',
    '[role="link"]',
    '[role="textbox"]',
    '[role="menuitem"]',
    '[role="tab"]',
    '[role="checkbox"]',
    '[role="switch"]',
  ].join(',');

  const ignore = () => {};

  // The drag region the press landed on, or null when it landed elsewhere or on an
  // interactive element.
  function regionOf(event) {
    const target = event.target instanceof Element ? event.target : event.target?.parentElement;
    if (!target) return null;
    const region = target.closest(REGION);
    if (!region || target.closest(INTERACTIVE)) return null;
    return region;
  }

  let pressed = false;

  window.addEventListener('mousedown', (event) => {
    pressed = false;
    if (event.button !== 0 || event.defaultPrevented || !regionOf(event)) return;
    event.preventDefault();
    pressed = event.detail < 2;
  });

  window.addEventListener('mousemove', (event) => {
    if (!pressed) return;
    pressed = false;
    if ((event.buttons & 1) === 0) return;
    host.invoke('window_start_dragging', {}).catch(ignore);
  });

  window.addEventListener('mouseup', () => {
    pressed = false;
  });

  window.addEventListener('dblclick', (event) => {
    if (event.button !== 0 || event.defaultPrevented || !regionOf(event)) return;
    host.invoke('window_toggle_maximize', {}).catch(ignore);
  });
})();
