// Sign-in and registration, with the agreements registration asks the user to accept.
import { cloneElement, useEffect, useId, useLayoutEffect, useRef, useState, type FormEvent, type ReactElement } from 'react';
import { useI18n } from '../../foundation/i18n';
import { APP_VERSION } from '../../foundation/config/endpoints';
import type { LegalDocument } from '../../account/records';
import { readStaticSignIn, restoreStaticFocus } from '../boot/staticShellTakeOver';
import { LegalDocumentDialog } from './LegalDocumentDialog';
import { useSignInStore } from './signInStore';
import {
  DISPLAY_NAME_MAX,
  PASSWORD_MIN,
  USERNAME_MAX,
  USERNAME_MIN,
  USERNAME_PATTERN,
  carriedIdentifier,
} from './signInRules';
import './signIn.css';

const EMPTY_VALUES = { identifier: '', username: '', displayName: '', email: '', password: '' };

export function SignInScreen() {
  const { t } = useI18n();
  const mode = useSignInStore((state) => state.mode);
  const setMode = useSignInStore((state) => state.setMode);
  const submitting = useSignInStore((state) => state.submitting);
  const error = useSignInStore((state) => state.error);
  const submitLogin = useSignInStore((state) => state.submitLogin);
  const submitRegistration = useSignInStore((state) => state.submitRegistration);
  // On the first frame the static form's text carries over, and so do its focus and caret. The
  // first render and its commit run in one task, so nothing typed can fall between the two reads.
  const [values, setValues] = useState(() => ({ ...EMPTY_VALUES, ...readStaticSignIn()?.values }));
  const formRef = useRef<HTMLFormElement>(null);
  const registering = mode === 'register';

  useLayoutEffect(() => {
    const focus = readStaticSignIn()?.focus;
    if (focus && formRef.current) restoreStaticFocus(formRef.current, focus);
  }, []);

  const update = (field: keyof typeof EMPTY_VALUES) => (value: string) =>
    setValues((current) => ({ ...current, [field]: field === 'username' ? value.toLowerCase() : value }));

  const switchMode = () => {
    const carried = carriedIdentifier(values);
    setValues((current) => ({ ...current, identifier: carried }));
    setMode(registering ? 'login' : 'register');
  };

  const onSubmit = (event: FormEvent) => {
    event.preventDefault();
    if (registering) void submitRegistration(values);
    else void submitLogin({ identifier: values.identifier, password: values.password });
  };

  return (
    <div className="sign-in">
      <section className="sign-in__hero" aria-hidden="true">
        <p className="sign-in__product">{t('login.hero.product')}</p>
        <p className="sign-in__headline">{t('login.hero.title')}</p>
        <p>{t('login.hero.body')}</p>
        <ul className="sign-in__features">
          {(['security', 'chat', 'voice'] as const).map((feature) => (
            <li key={feature}>
              <strong>{t(`login.hero.feature.${feature}.title`)}</strong>
              <span>{t(`login.hero.feature.${feature}.body`)}</span>
            </li>
          ))}
        </ul>
      </section>

      <section className="sign-in__card" aria-labelledby="sign-in-title">
        <div className="sign-in__card-head">
          <p className="sign-in__kicker">{t(registering ? 'login.mode.register' : 'login.mode.welcomeBack')}</p>
          <span className="sign-in__version">v{APP_VERSION}</span>
        </div>
        <h1 id="sign-in-title">{t(registering ? 'login.title.register' : 'login.title.login')}</h1>
        <p className="sign-in__subtitle">{t(registering ? 'login.subtitle.register' : 'login.subtitle.login')}</p>

        <form ref={formRef} className="sign-in__form" onSubmit={onSubmit}>
          {registering ? (
            <>
              <Field label={t('login.field.username')} hint={t('login.usernameHint')}>
                <input
                  name="username"
                  autoComplete="username"
                  required
                  minLength={USERNAME_MIN}
                  maxLength={USERNAME_MAX}
                  pattern={USERNAME_PATTERN}
                  placeholder={t('login.placeholder.username')}
                  value={values.username}
                  onChange={(event) => update('username')(event.target.value)}
                />
              </Field>
              <Field label={t('login.field.displayName')}>
                <input
                  name="displayName"
                  autoComplete="nickname"
                  maxLength={DISPLAY_NAME_MAX}
                  placeholder={t('login.placeholder.displayName')}
                  value={values.displayName}
                  onChange={(event) => update('displayName')(event.target.value)}
                />
              </Field>
              <Field label={t('login.field.email')}>
                <input
                  name="email"
                  type="email"
                  autoComplete="email"
                  required
                  placeholder={t('login.placeholder.email')}
                  value={values.email}
                  onChange={(event) => update('email')(event.target.value)}
                />
              </Field>
            </>
          ) : (
            <Field label={t('login.field.identifier')}>
              <input
                name="identifier"
                autoComplete="username"
                required
                placeholder={t('login.placeholder.identifier')}
                value={values.identifier}
                onChange={(event) => update('identifier')(event.target.value)}
              />
            </Field>
          )}
          <Field label={t('login.field.password')}>
            <input
              name="password"
              type="password"
              autoComplete={registering ? 'new-password' : 'current-password'}
              required
              minLength={PASSWORD_MIN}
              placeholder={t(registering ? 'login.placeholder.passwordRegister' : 'login.placeholder.passwordLogin')}
              value={values.password}
              onChange={(event) => update('password')(event.target.value)}
            />
          </Field>

          {registering && <LegalAgreements />}

          {error && (
            <p className="sign-in__error" role="alert">
              {error}
            </p>
          )}

          <button type="submit" className="button button--wide" disabled={submitting}>
            {t(submitting ? 'login.submit.loading' : registering ? 'login.submit.register' : 'login.submit.login')}
          </button>
        </form>

        <p className="sign-in__switch">
          {t(registering ? 'login.switch.loginPrefix' : 'login.switch.registerPrefix')}{' '}
          <button type="button" className="link-button" onClick={switchMode}>
            {t(registering ? 'login.switch.loginAction' : 'login.switch.registerAction')}
          </button>
        </p>
      </section>
    </div>
  );
}

function Field({ label, hint, children }: { label: string; hint?: string; children: ReactElement<{ id?: string; 'aria-describedby'?: string }> }) {
  const id = useId();
  const hintId = `${id}-hint`;
  return (
    <div className="field">
      <label className="field__label" htmlFor={id}>
        {label}
      </label>
      {cloneElement(children, { id, 'aria-describedby': hint ? hintId : undefined })}
      {hint && (
        <span className="field__hint" id={hintId}>
          {hint}
        </span>
      )}
    </div>
  );
}

function LegalAgreements() {
  const { t } = useI18n();
  const status = useSignInStore((state) => state.catalogStatus);
  const documents = useSignInStore((state) => state.requiredDocuments);
  const accepted = useSignInStore((state) => state.accepted);
  const legalError = useSignInStore((state) => state.legalError);
  const loadCatalog = useSignInStore((state) => state.loadCatalog);
  const setAccepted = useSignInStore((state) => state.setAccepted);
  const [open, setOpen] = useState<LegalDocument | null>(null);

  useEffect(() => {
    void loadCatalog();
  }, [loadCatalog]);

  return (
    <fieldset className="legal">
      <legend>{t('login.legal.title')}</legend>
      <p className="legal__subtitle">{t('login.legal.subtitle')}</p>
      {status === 'loading' && <p className="legal__status">{t('login.legal.loading')}</p>}
      {legalError && (
        <p className="sign-in__error" role="alert">
          {legalError}
        </p>
      )}
      <ul className="legal__list">
        {documents.map((document) => (
          <li key={document.slug} className="legal__item">
            <label className="legal__accept">
              <input
                type="checkbox"
                checked={accepted[document.slug] === document.version}
                onChange={(event) => setAccepted(document, event.target.checked)}
              />
              <span>{document.title}</span>
            </label>
            <button type="button" className="link-button" onClick={() => setOpen(document)} aria-label={`${t('login.legal.open')}: ${document.title}`}>
              {t('login.legal.open')}
            </button>
          </li>
        ))}
      </ul>
      {open && <LegalDocumentDialog document={open} onClose={() => setOpen(null)} />}
    </fieldset>
  );
}
