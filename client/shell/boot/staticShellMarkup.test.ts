import en from '../../foundation/i18n/locales/en.json';
import tr from '../../foundation/i18n/locales/tr.json';
import { STATIC_FIELDS, renderStaticShell, staticFieldId } from './staticShellMarkup';
import { readStaticSignIn, removeStaticShell, restoreStaticFocus } from './staticShellTakeOver';

describe('static first screen', () => {
  beforeEach(() => {
    document.body.innerHTML = renderStaticShell({ en, tr }, '1.2.3');
  });

  it('carries both languages, each with the sign-in form and the loading card', () => {
    for (const [language, table] of [
      ['en', en],
      ['tr', tr],
    ] as const) {
      const block = document.querySelector(`.static-shell__language[lang="${language}"]`);
      expect(block?.querySelector('.sign-in__card h1')?.textContent).toBe(table['login.title.login']);
      expect(block?.querySelector('[role="status"] h1')?.textContent).toBe(table['app.page.loading.title']);
      for (const field of STATIC_FIELDS) {
        const input = block?.querySelector<HTMLInputElement>(`#${staticFieldId(language, field)}`);
        expect(input?.name).toBe(field);
        expect(block?.querySelector(`label[for="${input?.id}"]`)?.textContent).toBe(table[`login.field.${field}`]);
      }
      // Nothing can be submitted to the document's own address before the application runs.
      expect([...(block?.querySelectorAll('button') ?? [])].every((button) => button.disabled)).toBe(true);
    }
    expect(document.querySelector('.sign-in__version')?.textContent).toBe('v1.2.3');
  });

  it('escapes the texts', () => {
    document.body.innerHTML = renderStaticShell({ en: { ...en, 'login.title.login': '<b>&"' }, tr }, '1');
    expect(document.querySelector('.sign-in__card h1')?.textContent).toBe('<b>&"');
  });

  it('refuses a table that lacks a text it shows', () => {
    const { ['login.title.login']: _missing, ...partial } = en;
    expect(() => renderStaticShell({ en: partial, tr }, '1')).toThrow('login.title.login');
  });

  it('hands over what was typed with the focus and caret, then leaves', () => {
    const identifier = document.getElementById(staticFieldId('tr', 'identifier')) as HTMLInputElement;
    const password = document.getElementById(staticFieldId('tr', 'password')) as HTMLInputElement;
    identifier.value = 'ayşe';
    password.value = 'gizli';
    password.focus();
    password.setSelectionRange(2, 2);
    const taken = readStaticSignIn();
    expect(taken).toEqual({
      values: { identifier: 'ayşe', password: 'gizli' },
      focus: { field: 'password', selectionStart: 2, selectionEnd: 2, selectionDirection: 'none' },
    });

    const form = document.createElement('form');
    form.innerHTML = '<input name="identifier"><input name="password" type="password" value="gizli">';
    document.body.append(form);
    restoreStaticFocus(form, taken!.focus!);
    removeStaticShell();
    expect(document.activeElement).toBe(form.elements.namedItem('password'));
    expect((document.activeElement as HTMLInputElement).selectionStart).toBe(2);
    expect(readStaticSignIn()).toBeNull();
  });
});
