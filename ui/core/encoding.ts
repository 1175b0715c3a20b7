import { API_ROOT } from './config';

export type Params = Record<string, unknown>;

function absent(value: unknown): boolean {
  return value === undefined || value === null;
}

export function apiUrl(module: string, action: string, query?: Params): string {
  const path = `${API_ROOT}/${encodeURIComponent(module)}/${encodeURIComponent(action)}`;
  const search = query ? buildQuery(query) : '';
  return search ? `${path}?${search}` : path;
}

// Query values of 0 and false are sent; null, absent and the empty text are left out.
export function buildQuery(query: Params): string {
  const params = new URLSearchParams();
  for (const [name, value] of Object.entries(query)) {
    if (absent(value) || value === '') continue;
    params.append(name, String(value));
  }
  return params.toString();
}

export function buildForm(fields: Params | undefined, token: string): URLSearchParams {
  const form = new URLSearchParams();
  form.set('ra', '1');
  if (token) form.set('key', token);
  for (const [name, value] of Object.entries(fields ?? {})) {
    // set() replaces an earlier field of that name in place.
    if (!absent(value)) form.set(name, String(value));
  }
  return form;
}

export function buildJson(params: unknown, token: string): string {
  const body: Record<string, unknown> = { ra: 1 };
  if (params !== undefined) body.params = params;
  if (token) body.key = token;
  return JSON.stringify(body);
}

export function fileExtension(name: string): string {
  const dot = name.lastIndexOf('.');
  return (dot < 0 ? name : name.slice(dot + 1)).toLowerCase();
}

export function buildUpload(file: File, fields: Params | undefined, token: string): FormData {
  const form = new FormData();
  form.append('ra', '1');
  if (token) form.append('key', token);
  form.append('file', file, file.name);
  form.append('upload_file_name', file.name);
  const ext = fileExtension(file.name);
  if (ext) form.append('upload_file_ext', ext);
  for (const [name, value] of Object.entries(fields ?? {})) {
    if (!absent(value)) form.append(name, String(value));
  }
  return form;
}
