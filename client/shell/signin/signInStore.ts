// The sign-in screen's work: the legal catalog for registration, acceptances, and submitting.
import { create } from 'zustand';
import { t } from '../../foundation/i18n';
import { authApi, errorMessage, legalApi } from '../../account/api';
import type { LegalDocument } from '../../account/records';
import { useAuthStore } from '../../account/session';
import type { RegistrationFields, SignInFields } from './signInRules';

export type SignInMode = 'login' | 'register';
type CatalogStatus = 'idle' | 'loading' | 'loaded' | 'error';

export interface SignInState {
  mode: SignInMode;
  catalogStatus: CatalogStatus;
  requiredDocuments: LegalDocument[];
  /** Accepted version by document slug. */
  accepted: Record<string, string>;
  submitting: boolean;
  error: string | null;
  legalError: string | null;

  setMode: (mode: SignInMode) => void;
  loadCatalog: () => Promise<void>;
  setAccepted: (document: LegalDocument, accepted: boolean) => void;
  submitLogin: (fields: SignInFields) => Promise<void>;
  submitRegistration: (fields: RegistrationFields) => Promise<void>;
}

export const useSignInStore = create<SignInState>()((set, get) => ({
  mode: 'login',
  catalogStatus: 'idle',
  requiredDocuments: [],
  accepted: {},
  submitting: false,
  error: null,
  legalError: null,

  setMode: (mode) => set({ mode, error: null, legalError: null, accepted: {} }),

  loadCatalog: async () => {
    if (get().catalogStatus === 'loading' || get().requiredDocuments.length > 0) return;
    set({ catalogStatus: 'loading', legalError: null });
    try {
      const catalog = await legalApi.getCatalog();
      set({
        catalogStatus: 'loaded',
        requiredDocuments: catalog.documents.filter((doc) => doc.requiredForRegistration),
      });
    } catch (error) {
      set({ catalogStatus: 'error', legalError: errorMessage(error, 'login.error.legalUnavailable') });
    }
  },

  setAccepted: (document, accepted) =>
    set((state) => {
      const next = { ...state.accepted };
      if (accepted) next[document.slug] = document.version;
      else delete next[document.slug];
      return { accepted: next };
    }),

  submitLogin: async (fields) => {
    if (get().submitting) return;
    set({ submitting: true, error: null });
    try {
      const auth = await authApi.login(fields.identifier.trim(), fields.password);
      useAuthStore.getState().setAuth(auth.user, auth.accessToken, auth.refreshToken);
      set({ submitting: false });
    } catch (error) {
      set({ submitting: false, error: errorMessage(error, 'login.error.generic') });
    }
  },

  submitRegistration: async (fields) => {
    const { submitting, catalogStatus, requiredDocuments, accepted } = get();
    if (submitting) return;
    if (catalogStatus === 'loading' || requiredDocuments.length === 0) {
      set({ error: t('login.error.legalLoadingRetry') });
      if (catalogStatus !== 'loading') void get().loadCatalog();
      return;
    }
    if (requiredDocuments.some((doc) => accepted[doc.slug] !== doc.version)) {
      set({ error: t('login.error.legalAcceptanceRequired') });
      return;
    }
    set({ submitting: true, error: null });
    try {
      const auth = await authApi.register({
        username: fields.username,
        displayName: fields.displayName,
        email: fields.email.trim(),
        password: fields.password,
        acceptedLegalDocuments: requiredDocuments.map((doc) => ({ slug: doc.slug, version: doc.version })),
      });
      useAuthStore.getState().setAuth(auth.user, auth.accessToken, auth.refreshToken);
      set({ submitting: false, accepted: {} });
    } catch (error) {
      set({ submitting: false, error: errorMessage(error, 'login.error.generic') });
    }
  },
}));
