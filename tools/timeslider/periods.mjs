// GSI's historical photo series and their periods, as GSI lists them, with a
// day inside each period to show the document at. The check takes these
// from here, not from the document, so a wrong period in a document fails.

const SERIES = new Map([
  ["ort_riku10", { years: "1936–1942", showAt: "1939-07-01" }],
  ["ort_USA10", { years: "1945–1950", showAt: "1948-07-01" }],
  ["ort_old10", { years: "1961–1969", showAt: "1965-07-01" }],
  ["gazo1", { years: "1974–1978", showAt: "1976-07-01" }],
  ["gazo2", { years: "1979–1983", showAt: "1981-07-01" }],
  ["gazo3", { years: "1984–1986", showAt: "1985-07-01" }],
  ["gazo4", { years: "1987–1990", showAt: "1988-07-01" }],
]);

// A day in no series' period and no year's photos: only timeless layers show.
export const BETWEEN_PERIODS = "1955-07-01";

// { years, showAt } of a historical layer, or undefined for a timeless one.
export function periodOf(layer) {
  if (SERIES.has(layer)) {
    return SERIES.get(layer);
  }
  const year = /^nendophoto(\d{4})$/.exec(layer);
  return year ? { years: year[1], showAt: `${year[1]}-07-01` } : undefined;
}
