// ESLint for the JavaScript beside the client: the end-to-end tests and their helpers (e2e/) and
// the bench and tool scripts (scripts/). They run in Node, and their page functions run in the
// browser, so both sets of globals apply. `make lint` runs it through `npm run lint:scripts`.
import js from '@eslint/js';
import globals from 'globals';

export default [
  { ignores: ['**/node_modules/**', '**/test-results/**', '**/.artifacts/**'] },
  {
    files: ['**/*.{js,mjs}'],
    ...js.configs.recommended,
    languageOptions: {
      ecmaVersion: 2023,
      sourceType: 'module',
      globals: { ...globals.node, ...globals.browser },
    },
    rules: {
      ...js.configs.recommended.rules,
      'no-unused-vars': ['error', { argsIgnorePattern: '^_', varsIgnorePattern: '^_' }],
    },
  },
];
