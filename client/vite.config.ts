import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';

// Build settings (API origin, web origin, updater manifest and key) arrive as MURMIKA_* variables
// exported by the Makefile. Relative asset paths let the same build run from the host's own
// scheme root and from the local service's static root.
export default defineConfig({
  base: './',
  envPrefix: 'MURMIKA_',
  plugins: [react()],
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
