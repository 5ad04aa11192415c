// The first screen as plain markup, written into index.html at build time from the dictionary
// tables: the sign-in form and the loading card in every language, so a person can start typing
// before the application's script has arrived. The application takes the form over on its first
// frame (staticShellTakeOver.ts). The markup mirrors SignInScreen and the workspace's loading card
// class for class, so the take-over does not move anything on screen.
import type { Language } from '../../foundation/i18n/language';

export type StaticTable = Readonly<Record<string, string>>;

/** The element that holds the static screens; the take-over removes it. */
export const STATIC_SHELL_ID = 'static-shell';
/** Field names of the static form, the same as the application's sign-in form. */
export const STATIC_FIELDS = ['identifier', 'password'] as const;
export type StaticField = (typeof STATIC_FIELDS)[number];

export function staticFieldId(language: Language, field: StaticField): string {
  return `static-${language}-${field}`;
}

const FEATURES = ['security', 'chat', 'voice'] as const;

function escapeHtml(text: string): string {
  return text.replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);
}

function lookup(table: StaticTable, key: string): string {
  const text = table[key];
  if (text === undefined) throw new Error(`static shell: the dictionary has no "${key}"`);
  return escapeHtml(text);
}

function field(
  t: (key: string) => string,
  id: string,
  name: StaticField,
  attributes: string,
  labelKey: string,
  placeholderKey: string,
): string {
  return (
    `<div class="field"><label class="field__label" for="${id}">${t(labelKey)}</label>` +
    `<input id="${id}" name="${name}" ${attributes} required placeholder="${t(placeholderKey)}"></div>`
  );
}

function signInScreen(language: Language, t: (key: string) => string, version: string): string {
  const features = FEATURES.map(
    (feature) =>
      `<li><strong>${t(`login.hero.feature.${feature}.title`)}</strong><span>${t(`login.hero.feature.${feature}.body`)}</span></li>`,
  ).join('');
  const titleId = `static-${language}-sign-in-title`;
  // The buttons stay disabled until the application takes over: without its script a submitted
  // form would be sent to the document's own address, credentials and all.
  return (
    `<div class="sign-in static-shell__sign-in">` +
    `<section class="sign-in__hero" aria-hidden="true"><p class="sign-in__product">${t('login.hero.product')}</p>` +
    `<p class="sign-in__headline">${t('login.hero.title')}</p><p>${t('login.hero.body')}</p><ul class="sign-in__features">${features}</ul></section>` +
    `<section class="sign-in__card" aria-labelledby="${titleId}"><div class="sign-in__card-head">` +
    `<p class="sign-in__kicker">${t('login.mode.welcomeBack')}</p><span class="sign-in__version">v${escapeHtml(version)}</span></div>` +
    `<h1 id="${titleId}">${t('login.title.login')}</h1><p class="sign-in__subtitle">${t('login.subtitle.login')}</p>` +
    `<form class="sign-in__form">` +
    field(
      t,
      staticFieldId(language, 'identifier'),
      'identifier',
      'autocomplete="username"',
      'login.field.identifier',
      'login.placeholder.identifier',
    ) +
    field(
      t,
      staticFieldId(language, 'password'),
      'password',
      'type="password" autocomplete="current-password"',
      'login.field.password',
      'login.placeholder.passwordLogin',
    ) +
    `<button type="submit" class="button button--wide" disabled>${t('login.submit.login')}</button></form>` +
    `<p class="sign-in__switch">${t('login.switch.registerPrefix')} <button type="button" class="link-button" disabled>${t('login.switch.registerAction')}</button></p>` +
    `</section></div>`
  );
}

function loadingCard(t: (key: string) => string): string {
  return (
    `<section class="loading-card static-shell__loading" role="status"><div class="loading-card__inner">` +
    `<p class="loading-card__kicker">${t('app.page.loading.kicker')}</p><h1>${t('app.page.loading.title')}</h1>` +
    `<p>${t('app.page.loading.body')}</p><div class="progress progress--indeterminate"><div class="progress__fill"></div></div>` +
    `<p class="loading-card__status">${t('app.page.loading.status')}</p></div></section>`
  );
}

/**
 * The static screens for every language in `tables`. The boot script (public/boot.js) marks the
 * document with its language and whether a session is stored; the critical style shows the one
 * screen that matches, and English sign-in when the mark is missing.
 */
export function renderStaticShell(tables: Readonly<Record<Language, StaticTable>>, version: string): string {
  const screens = (Object.keys(tables) as Language[])
    .map((language) => {
      const t = (key: string) => lookup(tables[language], key);
      return `<div class="static-shell__language" lang="${language}">${signInScreen(language, t, version)}${loadingCard(t)}</div>`;
    })
    .join('');
  return (
    `<div id="${STATIC_SHELL_ID}" class="app">` +
    `<header class="title-bar"><div class="title-bar__brand"><span class="title-bar__logo" aria-hidden="true"></span>` +
    `<span class="title-bar__name">Murmika</span></div><div class="title-bar__drag"></div></header>` +
    `<main class="app__stage">${screens}</main></div>`
  );
}
