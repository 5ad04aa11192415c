// Writes the static first screen into index.html at build time (and in the development server):
// the markup from the dictionary tables, the style it needs inline so it paints without waiting
// for the style sheet, and the boot script that picks the language and the screen.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import type { Plugin } from 'vite';
import type { OutputBundle } from 'rolldown';
import { APP_VERSION } from '../foundation/config/endpoints';
import { LANGUAGES, type Language } from '../foundation/i18n/language';
import { renderStaticShell, type StaticTable } from '../shell/boot/staticShellMarkup';

const clientRoot = path.resolve(path.dirname(new URL(import.meta.url).pathname), '..');

/** The style sheets the static screens use, in the order the application loads them. */
const CRITICAL_STYLES = [
  'shell/app.css',
  'shell/formControls.css',
  'shell/titlebar/titleBar.css',
  'shell/update/updateScreen.css',
  'shell/signin/signIn.css',
  'shell/workspace/workspace.css',
  'shell/boot/staticShell.css',
];

/** The root-relative address of the boot script (public/boot.js). */
export const BOOT_SCRIPT = '/boot.js';

function read(file: string): string {
  return readFileSync(path.join(clientRoot, file), 'utf8');
}

/** Comments out, whitespace runs folded: the rules stay as written. */
export function compactCss(css: string): string {
  return css
    .replace(/\/\*[\s\S]*?\*\//g, '')
    .replace(/\s+/g, ' ')
    .replace(/\s*([{};])\s*/g, '$1')
    .trim();
}

export function criticalCss(): string {
  return CRITICAL_STYLES.map((file) => compactCss(read(file))).join('');
}

export function staticShellHtml(): string {
  const tables = Object.fromEntries(
    LANGUAGES.map((language) => [
      language,
      JSON.parse(read(`foundation/i18n/locales/${language}.json`)) as StaticTable,
    ]),
  ) as Record<Language, StaticTable>;
  return renderStaticShell(tables, APP_VERSION);
}

const CHARSET = /<meta charset="[^"]*"\s*\/?>/i;
const STYLESHEET = /\s*<link rel="stylesheet"[^>]*>/g;

/**
 * The document with the static screens after the empty #root, the boot script right after the
 * character set (before anything it would have to wait for), the critical style inline, and the
 * style sheets at the end of the body: there they do not hold back the first paint of the static
 * screens, and the application's script, which waits for them, comes later anyway.
 */
export function withStaticShell(html: string): string {
  const sheets = html.match(STYLESHEET) ?? [];
  let out = html.replace(STYLESHEET, '');
  const charset = CHARSET.exec(out);
  if (!charset) throw new Error('static shell: index.html has no character set');
  const afterCharset = charset.index + charset[0].length;
  out = `${out.slice(0, afterCharset)}<script src="${BOOT_SCRIPT}"></script>${out.slice(afterCharset)}`;
  out = out.replace('</head>', `<style>${criticalCss()}</style></head>`);
  out = out.replace('<div id="root"></div>', `<div id="root"></div>${staticShellHtml()}`);
  return out.replace('</body>', `${sheets.map((sheet) => sheet.trim()).join('')}</body>`);
}

/** Each language's dictionary chunk in the build's output, by language. */
function dictionaryChunks(bundle: OutputBundle | undefined): Partial<Record<Language, string>> {
  const chunks: Partial<Record<Language, string>> = {};
  for (const output of Object.values(bundle ?? {})) {
    if (output.type !== 'chunk' || !output.facadeModuleId) continue;
    const language = LANGUAGES.find((candidate) => output.facadeModuleId?.endsWith(`/i18n/locales/${candidate}.json`));
    if (language) chunks[language] = `/${output.fileName}`;
  }
  return chunks;
}

/**
 * The dictionary chunks' addresses on the root element, where the boot script finds them: it
 * preloads the one of the language it picked, so the table is on its way before the
 * application's script has compiled and asks for it.
 */
export function withDictionaryAddresses(html: string, chunks: Partial<Record<Language, string>>): string {
  const attributes = Object.entries(chunks)
    .map(([language, address]) => ` data-dictionary-${language}="${address}"`)
    .join('');
  return html.replace(/<html([^>]*)>/, `<html$1${attributes}>`);
}

export function staticShellPlugin(): Plugin {
  return {
    name: 'murmika-static-shell',
    transformIndexHtml: {
      order: 'post',
      handler(html, context) {
        const marker = '<div id="root"></div>';
        if (!html.includes(marker)) throw new Error('static shell: index.html has no empty #root');
        return withDictionaryAddresses(withStaticShell(html), dictionaryChunks(context.bundle));
      },
    },
  };
}
