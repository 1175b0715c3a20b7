// What the request layer hands to a transport and gets back from it.
export interface TransportRequest {
  method: string;
  url: string;
  headers: Record<string, string>;
  body?: string | FormData;
  signal: AbortSignal;
}

export interface TransportReply {
  status: number;
  statusText: string;
  url: string;
  headers: [string, string][];
  text(): Promise<string>;
}

export type Transport = (request: TransportRequest) => Promise<TransportReply>;

// Outside the host (a plain browser in development) the page's own fetch carries requests.
export const browserTransport: Transport = async (request) => {
  const response = await fetch(request.url, {
    method: request.method,
    headers: request.headers,
    body: request.body,
    signal: request.signal,
  });
  return {
    status: response.status,
    statusText: response.statusText,
    url: response.url,
    headers: [...response.headers.entries()],
    text: () => response.text(),
  };
};
