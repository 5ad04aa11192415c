/// <reference types="vite/client" />

interface ImportMetaEnv {
  readonly MURMIKA_API_ORIGIN?: string;
  readonly MURMIKA_WEB_ORIGIN?: string;
  readonly MURMIKA_UPDATE_MANIFEST_URL?: string;
  readonly MURMIKA_UPDATE_PUBLIC_KEY?: string;
}

interface ImportMeta {
  readonly env: ImportMetaEnv;
}
