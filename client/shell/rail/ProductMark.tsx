// The product mark on the home button.
export function ProductMark() {
  return (
    <svg className="product-mark" viewBox="0 0 32 32" aria-hidden="true" focusable="false">
      <rect width="32" height="32" rx="9" fill="currentColor" />
      <path d="M8 22V10l8 7 8-7v12" fill="none" stroke="var(--background)" strokeWidth="3" strokeLinejoin="round" />
    </svg>
  );
}
