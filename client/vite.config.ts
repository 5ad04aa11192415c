import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';
import { staticShellPlugin } from './vite/staticShellPlugin';

// Build settings (API origin, web origin, updater manifest and key) arrive as MURMIKA_* variables
// exported by the Makefile. Asset paths start at the root, so the same build runs from the
// host's own scheme and from the local service, also when the document is opened at a deeper
// address such as a web invite link ("/en/invite/CODE").
export default defineConfig({
  base: '/',
  envPrefix: 'MURMIKA_',
  plugins: [react(), staticShellPlugin()],
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    target: 'chrome102',
  },
  test: {
    environment: 'jsdom',
    globals: true,
    // Typing-driven component tests run slowly on a loaded two-core machine.
    testTimeout: 20000,
    setupFiles: ['./test/setup.ts'],
    include: ['**/*.test.{ts,tsx}'],
    exclude: ['node_modules/**', 'dist/**'],
  },
});
