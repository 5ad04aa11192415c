// Turning a failed call into a message for the user. The service's own free text is never shown:
// only its error code, looked up in the dictionary.
import { isAxiosError } from 'axios';
import { t } from '../../foundation/i18n';
import type { TranslationParams } from '../../foundation/i18n';
import type { ErrorBody } from '../records/errorBody';

export const DEFAULT_ERROR_FALLBACK = 'errors.common.unexpected';
const NETWORK_KEY = 'errors.common.network';
const CODE_PREFIX = 'errors.api.';

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** The error body of a failed call, when the service answered with one. */
export function errorBody(error: unknown): ErrorBody | null {
  if (!isAxiosError(error) || !error.response) return null;
  const data: unknown = error.response.data;
  if (!isRecord(data)) return null;
  const body: ErrorBody = {};
  if (typeof data.code === 'string' && data.code.trim() !== '') body.code = data.code.trim();
  if (typeof data.message === 'string') body.message = data.message;
  if (isRecord(data.metadata)) body.metadata = data.metadata;
  return body;
}

/** True when the call got no answer at all (service unreachable, no network). */
export function isNetworkFailure(error: unknown): boolean {
  return isAxiosError(error) && !error.response && error.code !== 'ERR_CANCELED';
}

function metadataParams(metadata: Record<string, unknown> | undefined): TranslationParams {
  const params: Record<string, string | number> = {};
  for (const [name, value] of Object.entries(metadata ?? {})) {
    if (typeof value === 'number') params[name] = value;
    else if (value !== null && value !== undefined)
      params[name] = typeof value === 'string' ? value : JSON.stringify(value);
  }
  return params;
}

export function errorMessage(
  error: unknown,
  fallbackKey: string = DEFAULT_ERROR_FALLBACK,
  params?: TranslationParams,
): string {
  const body = errorBody(error);
  if (body?.code) {
    const key = CODE_PREFIX + body.code;
    const text = t(key, metadataParams(body.metadata));
    if (text !== key) return text;
  }
  if (isNetworkFailure(error)) return t(NETWORK_KEY);
  return t(fallbackKey, params);
}
