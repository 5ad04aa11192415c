import js from '@eslint/js';
import globals from 'globals';
import reactHooks from 'eslint-plugin-react-hooks';
import tseslint from 'typescript-eslint';

// The client's layers, lowest first (docs/client.md). A folder imports only from the layers below
// it: the foundation knows nothing of the rest, the ui kit knows only the foundation, and so on up
// to the shell, which composes everything. Areas above reach down; what a lower layer needs from a
// higher one arrives by registration or injection. Only the entry (main.tsx) and test/ sit outside.
const LAYERS = ['foundation', 'ui', 'account', 'realtime', 'voice', 'chat', 'shell'];

const layerRules = LAYERS.slice(0, -1).map((layer, index) => {
  const above = LAYERS.slice(index + 1);
  return {
    files: [`${layer}/**/*.{ts,tsx}`],
    rules: {
      'no-restricted-imports': [
        'error',
        {
          patterns: [
            {
              // Only a path that climbs out to the client root and names a layer: "./shell" inside
              // foundation/host is that folder's own module.
              regex: `^(\\.\\./)+(${above.join('|')})(/|$)`,
              message: `${layer}/ sits below ${above.join(', ')}: take what it needs by registration or injection.`,
            },
          ],
        },
      ],
    },
  };
});

export default tseslint.config(
  { ignores: ['dist/**', 'node_modules/**', 'public/**'] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    files: ['**/*.{ts,tsx}'],
    languageOptions: {
      ecmaVersion: 2022,
      globals: { ...globals.browser },
    },
    plugins: { 'react-hooks': reactHooks },
    rules: {
      ...reactHooks.configs.recommended.rules,
      '@typescript-eslint/no-explicit-any': 'error',
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_', varsIgnorePattern: '^_' }],
    },
  },
  ...layerRules,
  {
    files: ['*.config.{js,ts}'],
    languageOptions: { globals: { ...globals.node } },
  },
);
