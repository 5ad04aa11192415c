import { expect, it } from 'vitest';
import { resolveApiOrigin } from './endpoints';

it.each([
  ['host build keeps its origin', 'https://api.example.org', null, 'https://api.example.org'],
  [
    'loopback build follows the serving page',
    'http://127.0.0.1:8787',
    'http://127.0.0.1:41234',
    'http://127.0.0.1:41234',
  ],
  ['empty build follows the serving page', '', 'http://localhost:5173', 'http://localhost:5173'],
  ['production build ignores the page', 'https://api.example.org/', 'http://127.0.0.1:5173', 'https://api.example.org'],
  ['inside the host a loopback build stays', 'http://127.0.0.1:8787', null, 'http://127.0.0.1:8787'],
])('%s', (_name, configured, page, expected) => {
  expect(resolveApiOrigin(configured, page)).toBe(expected);
});
