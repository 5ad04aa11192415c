// The preview of a link a message carries; opening it asks the user first, like any link.
import { useExternalLinkStore, linkHost } from '../../links/externalLinkStore';
import type { LinkPreview } from '../messageRecords';

export function LinkPreviewCard({ preview }: { preview: LinkPreview }) {
  const requestOpen = useExternalLinkStore((state) => state.requestOpen);
  const host = linkHost(preview.url);
  if (host === null) return null;
  const site = preview.siteName?.trim() || host;
  const title = preview.title?.trim() || site;
  return (
    <button type="button" className="link-preview-card" onClick={() => requestOpen(preview.url, title)}>
      {preview.imageUrl && <img className="link-preview-card__image" src={preview.imageUrl} alt="" loading="lazy" />}
      <span className="link-preview-card__site">{site}</span>
      <span className="link-preview-card__title">{title}</span>
      {preview.description && <span className="link-preview-card__description">{preview.description}</span>}
    </button>
  );
}
