// The built page over loopback HTTP for the bare window and Chromium (their page origin is one
// the dev service allows), plus POST /__bench, where Chromium's page posts its marks.
import { readFile } from 'node:fs/promises';
import http from 'node:http';
import path from 'node:path';
import { MarkQueue } from '../probe/probedApp.mjs';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
};

/** Serves `dist` on 127.0.0.1; resolves with { url, marks (a MarkQueue), resetMarks(), close }. */
export async function servePage(dist) {
  const root = path.resolve(dist);
  const state = { marks: new MarkQueue() };
  const server = http.createServer(async (request, response) => {
    if (request.method === 'POST' && request.url === '/__bench') {
      let text = '';
      request.setEncoding('utf8').on('data', (chunk) => (text += chunk));
      request.on('end', () => {
        state.marks.push(text.trim());
        response.writeHead(204).end();
      });
      return;
    }
    const wanted = path.resolve(
      root,
      '.' + path.posix.normalize('/' + (request.url ?? '/').split('?')[0]),
    );
    const file = wanted.startsWith(root + path.sep) ? wanted : path.join(root, 'index.html');
    let body;
    let type;
    try {
      body = await readFile(file);
      type = TYPES[path.extname(file)];
    } catch {
      body = await readFile(path.join(root, 'index.html'));
      type = TYPES['.html'];
    }
    response.writeHead(200, { 'Content-Type': type ?? 'application/octet-stream' });
    response.end(body);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}`,
    get marks() {
      return state.marks;
    },
    resetMarks() {
      state.marks = new MarkQueue();
    },
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}
