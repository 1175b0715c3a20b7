// One build setting feeds the host's policy, its forwarding scope and this root.
const origin: string = import.meta.env.VITE_SERVICE_ORIGIN || 'https://127.0.0.1:43117';

export const API_ROOT = `${origin.replace(/\/+$/, '')}/v1`;
