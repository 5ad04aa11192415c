// Legal documents that registration asks the user to accept.

export interface LegalSection {
  title: string;
  paragraphs: string[];
  bullets: string[];
}

export interface LegalDocument {
  slug: string;
  version: string;
  title: string;
  summary: string;
  eyebrow: string;
  updatedAt: string;
  requiredForRegistration: boolean;
  sections: LegalSection[];
}

export interface LegalCatalog {
  documents: LegalDocument[];
}

const text = (value: unknown): string => (typeof value === 'string' ? value : '');
const texts = (value: unknown): string[] =>
  Array.isArray(value) ? value.filter((item): item is string => typeof item === 'string') : [];

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null;
}

/** Documents without a slug or version cannot be accepted and are left out. */
export function normalizeLegalCatalog(raw: unknown): LegalCatalog {
  const documents = isRecord(raw) && Array.isArray(raw.documents) ? raw.documents : [];
  return {
    documents: documents.filter(isRecord).flatMap((doc) => {
      const slug = text(doc.slug);
      const version = typeof doc.version === 'number' ? String(doc.version) : text(doc.version);
      if (slug === '' || version === '') return [];
      const sections = Array.isArray(doc.sections) ? doc.sections.filter(isRecord) : [];
      return [
        {
          slug,
          version,
          title: text(doc.title),
          summary: text(doc.summary),
          eyebrow: text(doc.eyebrow),
          updatedAt: text(doc.updatedAt),
          requiredForRegistration: doc.requiredForRegistration === true,
          sections: sections.map((section) => ({
            title: text(section.title),
            paragraphs: texts(section.paragraphs),
            bullets: texts(section.bullets),
          })),
        },
      ];
    }),
  };
}
