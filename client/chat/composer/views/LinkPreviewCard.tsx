// The preview of the draft's first link: a placeholder while it resolves, then the page's site,
// title, description and image, with a button that leaves the preview off this message.
import type { LinkPreviewState } from '../linkPreviewWatcher';

// The card's texts are fixed in Turkish whatever the interface language.
const RESOLVING_TITLE = 'Bağlantı önizlemesi hazırlanıyor';
const RESOLVING_BODY = 'Sayfa bilgileri yükleniyor...';
const EXTERNAL_LINK = 'Harici bağlantı';
const DISMISS_LABEL = 'Bağlantı önizlemesini gizle';

function hostOf(link: string): string {
  try {
    return new URL(link).hostname.replace(/^www\./u, '');
  } catch {
    return '';
  }
}

export function LinkPreviewCard({
  state,
  onDismiss,
}: {
  state: Exclude<LinkPreviewState, { status: 'none' }>;
  onDismiss(): void;
}) {
  const dismiss = (
    <button
      type="button"
      className="composer-bar__close"
      aria-label={DISMISS_LABEL}
      title={DISMISS_LABEL}
      onClick={onDismiss}
    >
      ×
    </button>
  );
  if (state.status === 'resolving') {
    return (
      <div className="link-card link-card--resolving" data-testid="composer-link-preview" aria-busy="true">
        <div className="link-card__text">
          <strong className="link-card__title">{RESOLVING_TITLE}</strong>
          <span className="link-card__description">{RESOLVING_BODY}</span>
        </div>
        {dismiss}
      </div>
    );
  }
  const { preview } = state;
  const site = preview.siteName || hostOf(preview.url || state.link) || EXTERNAL_LINK;
  return (
    <div className="link-card" data-testid="composer-link-preview">
      {preview.imageUrl && <img className="link-card__image" src={preview.imageUrl} alt="" />}
      <div className="link-card__text">
        <span className="link-card__site">{site}</span>
        <strong className="link-card__title">{preview.title || site}</strong>
        {preview.description && <span className="link-card__description">{preview.description}</span>}
        <span className="link-card__url">{preview.url || state.link}</span>
      </div>
      {dismiss}
    </div>
  );
}
