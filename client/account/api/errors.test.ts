import { AxiosError, type AxiosResponse, type InternalAxiosRequestConfig } from 'axios';
import { describe, expect, it } from 'vitest';
import { setLocalePreference } from '../../foundation/i18n';
import { errorBody, errorMessage } from './errors';

setLocalePreference('en');

const config = { headers: {} } as InternalAxiosRequestConfig;

function answered(status: number, data: unknown): AxiosError {
  const response = { status, data, statusText: '', headers: {}, config } as AxiosResponse;
  return new AxiosError('failed', AxiosError.ERR_BAD_RESPONSE, config, {}, response);
}

const noAnswer = new AxiosError('Network Error', AxiosError.ERR_NETWORK, config, {});

describe('errorMessage', () => {
  it.each([
    [
      'known code wins over the fallback',
      answered(410, { code: 'invites.expired' }),
      'login.error.generic',
      'This invite has expired.',
    ],
    [
      'service free text is never shown',
      answered(400, { code: 'auth.invalid_credentials', message: 'SQL said no' }),
      'login.error.generic',
      'The username or password is incorrect.',
    ],
    [
      'unknown code falls back',
      answered(400, { code: 'made.up_code' }),
      'login.error.generic',
      'Something went wrong.',
    ],
    ['no body falls back', answered(500, 'Internal Server Error'), 'login.error.generic', 'Something went wrong.'],
    [
      'no answer at all is the network text',
      noAnswer,
      'login.error.generic',
      'The server could not be reached. Check your connection and try again.',
    ],
    [
      'a plain error falls back',
      new Error('boom'),
      'app.handoff.failed',
      'Desktop session handoff could not be completed',
    ],
    ['a host error string falls back', 'Dosya indirilemedi.', 'login.error.generic', 'Something went wrong.'],
    ['default fallback', answered(500, {}), undefined, 'An unexpected error occurred.'],
  ])('%s', (_name, error, fallback, expected) => {
    expect(errorMessage(error, fallback)).toBe(expected);
  });

  it('fills placeholders from metadata', () => {
    const error = answered(400, { code: 'messages.report_reason_too_long', metadata: { max: 500 } });
    expect(errorMessage(error)).toBe('The report reason must be 500 characters or fewer.');
  });
});

describe('errorBody', () => {
  it.each([
    [
      'full body',
      answered(409, { code: 'invites.already_member', message: 'x', metadata: { a: 1 } }),
      { code: 'invites.already_member', message: 'x', metadata: { a: 1 } },
    ],
    ['text body', answered(502, '<html>'), null],
    ['no answer', noAnswer, null],
    ['not an HTTP failure', new Error('x'), null],
  ])('%s', (_name, error, expected) => {
    expect(errorBody(error)).toEqual(expected);
  });
});
