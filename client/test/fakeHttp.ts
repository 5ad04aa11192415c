// A stand-in for the service behind axios: routes answer by method and path, and every request
// is recorded with the bearer token it carried.
import {
  AxiosError,
  AxiosHeaders,
  type AxiosAdapter,
  type AxiosResponse,
  type InternalAxiosRequestConfig,
} from 'axios';

export interface RecordedRequest {
  method: string;
  url: string;
  authorization: string | null;
  body: unknown;
  params: unknown;
}

export type Answer = { status: number; data?: unknown } | 'network-error';
export type Route = (request: RecordedRequest) => Answer | Promise<Answer>;

export function fakeHttp(routes: Record<string, Route>) {
  const requests: RecordedRequest[] = [];
  const adapter: AxiosAdapter = async (config: InternalAxiosRequestConfig) => {
    const headers = AxiosHeaders.from(config.headers);
    const path = (config.url ?? '').replace(/^https?:\/\/[^/]+/, '').replace(/^\/api/, '');
    const request: RecordedRequest = {
      method: (config.method ?? 'get').toUpperCase(),
      url: path,
      authorization: (headers.get('Authorization') as string | undefined) ?? null,
      body: typeof config.data === 'string' && config.data !== '' ? JSON.parse(config.data) : config.data,
      params: config.params,
    };
    requests.push(request);
    const route = routes[`${request.method} ${path}`];
    const answer: Answer = route ? await route(request) : { status: 404, data: { code: 'not_found' } };
    if (answer === 'network-error') {
      throw new AxiosError('Network Error', AxiosError.ERR_NETWORK, config, {});
    }
    const response: AxiosResponse = {
      data: answer.data ?? null,
      status: answer.status,
      statusText: String(answer.status),
      headers: {},
      config,
      request: {},
    };
    if (answer.status >= 200 && answer.status < 300) return response;
    throw new AxiosError(
      `Request failed with status code ${answer.status}`,
      AxiosError.ERR_BAD_RESPONSE,
      config,
      {},
      response,
    );
  };
  return { adapter, requests };
}

function base64Url(text: string): string {
  return btoa(text).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

/** A signed-looking token whose claims say it expires `seconds` from now. */
export function tokenExpiringIn(seconds: number, subject = 'user-1'): string {
  const exp = Math.floor(Date.now() / 1000) + seconds;
  return `${base64Url('{"alg":"HS256","typ":"JWT"}')}.${base64Url(JSON.stringify({ sub: subject, exp }))}.signature`;
}
